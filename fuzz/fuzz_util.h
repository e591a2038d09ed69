#pragma once

// Shared by the fuzz targets: a scratch folder per run, whole-file reads and writes, and the
// check that turns a broken invariant into a crash libFuzzer reports.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fuzz {

namespace fs = std::filesystem;

/// Stops the run with a report when an invariant does not hold.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

/// A fresh, empty folder for one input, in memory (/dev/shm) where the system has it, so that
/// syncing written files costs little; removed again afterwards.
class ScratchDir {
public:
    ScratchDir() {
        // One folder per process, removed when the run ends.
        static const struct Base {
            Base() {
                std::error_code ec;
                const fs::path shm = "/dev/shm";
                const fs::path root = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
                path = root / ("oxalune-fuzz-" + std::to_string(::getpid()));
                fs::create_directories(path, ec);
            }
            ~Base() {
                std::error_code ec;
                fs::remove_all(path, ec);
            }
            fs::path path;
        } base;
        static unsigned counter = 0;
        m_path = base.path / std::to_string(counter++);
        std::error_code ec;
        fs::remove_all(m_path, ec);
        fs::create_directories(m_path, ec);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The names in dir.
inline std::size_t CountEntries(const fs::path& dir) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

} // namespace fuzz
