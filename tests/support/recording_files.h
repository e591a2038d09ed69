#pragma once

// Hand-made recording files for tests and benchmarks.

#include "recording/recording_header.h"
#include "recording/sample_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testfiles {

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

/// seconds of a quiet night (SpO2 95 to 97, pulse 60 to 69, drifting slowly) with a loose probe
/// every 8 minutes: two readings between two missing seconds.
inline std::vector<Pair> NightWithDropouts(std::size_t seconds) {
    std::vector<Pair> samples;
    for (std::size_t i = 0; i < seconds; ++i)
        samples.push_back({static_cast<std::uint8_t>(60 + i / 40 % 10),
                           static_cast<std::uint8_t>(95 + i / 50 % 3)});
    for (std::size_t at = 1000; at + 3 < seconds; at += 480)
        samples[at] = samples[at + 3] = {0, 0};
    return samples;
}

/// A recording as the program writes it: the 664-byte header, then 2-byte records.
inline std::string RecordingBytes(const RecordingHeader& header, const std::vector<Pair>& samples) {
    const auto encoded = header.Encode();
    std::string bytes(encoded.begin(), encoded.end());
    for (const Pair& p : samples) {
        bytes += static_cast<char>(p.pulse);
        bytes += static_cast<char>(p.spo2);
    }
    return bytes;
}

/// The person of the hand-made recordings: every field set, text beyond ASCII and beyond
/// Windows-1252 (the euro sign is U+20AC).
inline RecordingHeader ExamplePerson() {
    RecordingHeader h;
    h.name = u"Zo\u00eb Example";
    h.height = 170;
    h.weight = 65;
    h.age = 44;
    h.sex = RecordingHeader::kSexFemale;
    h.comments = u"first night, \u20ac";
    return h;
}

/// Appends twelve desaturations at pulse 60: each plateau seconds at SpO2 97, then ten seconds
/// falling from 96 to 87.
inline void AppendTwelveFalls(CSampleStore& store, int plateau) {
    for (int event = 0; event < 12; ++event) {
        for (int i = 0; i < plateau; ++i)
            store.AppendSample(60, 97);
        for (int v = 96; v >= 87; --v)
            store.AppendSample(60, static_cast<std::uint8_t>(v));
    }
}

/// One hour at SpO2 97 and pulse 60 with twelve falls to 87, one every five minutes (not
/// analysed).
inline CSampleStore TwelveEventHour() {
    CSampleStore store;
    AppendTwelveFalls(store, 290);
    return store;
}

} // namespace testfiles
