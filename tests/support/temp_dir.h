#pragma once

// A fresh folder per test, removed afterwards; helpers to read and write files as bytes.

#include "text/utf16.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace testutil {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("oxalune-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The UTF-16LE bytes of text, preceded by the byte-order mark.
inline std::string Utf16File(std::u16string_view text) {
    std::string bytes;
    text::AppendUtf16Le(bytes, u"\uFEFF");
    text::AppendUtf16Le(bytes, text);
    return bytes;
}

/// Every file and folder below dir, relative to it, with the sizes of files, sorted: what a
/// run may have changed.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        out.push_back(std::filesystem::relative(entry.path(), dir).string() +
                      (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : "/"));
    std::sort(out.begin(), out.end());
    return out;
}

/// The names in dir, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef OXALUNE_LOCALE_DIR
/// Creates folder (and its parents) and copies the shipped language files into it.
inline void CopyShippedLanguages(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const char* file : {"English.lng", "Deutsch.lng"})
        std::filesystem::copy_file(std::filesystem::path(OXALUNE_LOCALE_DIR) / file, folder / file);
}
#endif

} // namespace testutil
