/*
 * Builds memory-card files byte by byte for the converter tests. A trend file is a 100-byte header
 * followed by 4-byte records, and a patient file is a 4-byte leading number followed by 92-byte
 * person records. PutU16 and PutI32 write multi-byte fields little-endian into a buffer that must
 * already be large enough, and WriteAll stores the finished buffer. Record contents come from
 * RecordSpO2 and RecordPulse, so a test can recompute which ring record any output sample came
 * from.
 */
#pragma once

// Writers of memory-card files (patient and trend files) for the converter tests.

#include "recording/converter.h"
#include "text/utf16.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cardfixture {

namespace fs = std::filesystem;

// Low byte first; only the low 16 bits of v are kept.
inline void PutU16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Little-endian through the unsigned value, so a negative count such as -5 is stored as its
// two's-complement bytes FB FF FF FF.
inline void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

inline std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// SpO2 and pulse of trend record r: distinct per record so that positions can be checked.
inline std::uint8_t RecordSpO2(std::int64_t r) {
    return static_cast<std::uint8_t>(r % 97);
}
inline std::uint8_t RecordPulse(std::int64_t r) {
    return static_cast<std::uint8_t>(r / 97 % 251);
}

struct Trend {
    int year = 2012, month = 8, day = 15, hour = 22, minute = 0, second = 0;
    std::int32_t count = 0;
    std::int64_t recordsInFile = -1; // -1: min(count, ring)
};

inline void WriteTrend(const fs::path& p, const Trend& t) {
    // A negative count yields no records; otherwise the count is capped at the ring size, so count
    // 400000 writes a full ring.
    const std::int64_t records =
        t.recordsInFile >= 0 ? t.recordsInFile
                             : std::min<std::int64_t>(std::max(t.count, 0), convert::kRingRecords);
    std::vector<std::uint8_t> b(100 + 4 * records);
    PutU16(b, 0, t.year);
    PutU16(b, 2, t.month);
    PutU16(b, 6, t.day);
    PutU16(b, 8, t.hour);
    PutU16(b, 10, t.minute);
    PutU16(b, 12, t.second);
    PutI32(b, 16, t.count);
    for (std::int64_t r = 0; r < records; ++r) {
        b[100 + 4 * r] = RecordSpO2(r);
        b[100 + 4 * r + 1] = 0xEE;
        b[100 + 4 * r + 2] = RecordPulse(r);
        b[100 + 4 * r + 3] = 0xEE;
    }
    WriteAll(p, b);
}

inline void WritePatient(const fs::path& dir, std::int32_t last, int records) {
    std::vector<std::uint8_t> b(4 + 92 * records);
    PutI32(b, 0, last);
    for (int k = 1; k <= records; ++k) {
        // Record k is 1-based; bytes 0 to 7 and 24 to 27 of each record stay zero.
        const std::size_t at = 4 + 92 * (k - 1);
        PutI32(b, at + 8, 40 + k);  // age
        PutI32(b, at + 12, 2);      // sex
        PutI32(b, at + 16, 60 + k); // weight
        PutI32(b, at + 20, 170);    // height
        std::string name;
        text::AppendUtf16Le(name, u"Anna");
        std::copy(name.begin(), name.end(), b.begin() + at + 28);
    }
    WriteAll(dir / "Patient.spo2", b);
}

} // namespace cardfixture
