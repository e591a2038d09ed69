#pragma once

// Temporary folders and hand-made recording files for tests.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace testfiles {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("oxalune_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void PutInt32(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

/// One second of a hand-made recording.
struct Pair {
    std::uint8_t pulse;
    std::uint8_t spo2;
};

/// A recording file: a header of headerSize bytes (344 or 664 layout, or any size field given
/// by sizeField) claiming count samples, then records of recordSize bytes whose last two bytes
/// are pulse and SpO2 (the other bytes 0xEE).
inline std::string MakeRecording(std::size_t headerSize, std::int32_t count,
                                 const std::vector<Pair>& samples, std::size_t recordSize = 2,
                                 std::int32_t sizeField = -1) {
    std::string bytes(headerSize, '\0');
    PutInt32(bytes, 0, sizeField >= 0 ? sizeField : static_cast<std::int32_t>(headerSize));
    PutInt32(bytes, 4, count);
    for (const Pair& p : samples) {
        std::string record(recordSize, '\xEE');
        record[recordSize - 2] = static_cast<char>(p.pulse);
        record[recordSize - 1] = static_cast<char>(p.spo2);
        bytes += record;
    }
    return bytes;
}

/// n samples following a pattern that makes every position distinct enough to notice a shift.
inline std::vector<Pair> Pattern(std::size_t n) {
    std::vector<Pair> samples;
    for (std::size_t i = 0; i < n; ++i)
        samples.push_back({static_cast<std::uint8_t>(40 + i % 200),
                           static_cast<std::uint8_t>(60 + (i * 7) % 41)});
    return samples;
}

} // namespace testfiles
