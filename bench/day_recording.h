#pragma once

// The 24-hour recording the benchmarks read.

#include "recording/recording_file.h"

#include <algorithm>
#include <filesystem>
#include <random>

namespace bench {

/// Writes dir/day.spoR: 87382 s of SpO2 around 94-98 and pulse around 55-75, with a few hundred
/// desaturations of 5-12 % over 10-20 s, pulse dips, and stretches of missing data (probe off)
/// every few hours. Returns its path.
inline std::filesystem::path MakeDayRecording(const std::filesystem::path& dir) {
    std::mt19937 random(12345);
    const auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    CSampleStore store;
    int spo2 = 96;
    int pulse = 64;
    while (store.GetCount() < store.GetCapacity()) {
        const int kind = uniform(0, 99);
        if (kind < 2) {
            for (int i = uniform(20, 200); i > 0; --i)
                store.AppendSample(0, 0);
        } else if (kind < 45) {
            const int depth = uniform(5, 12);
            const int fall = uniform(10, 20);
            for (int i = 1; i <= fall; ++i)
                store.AppendSample(static_cast<std::uint8_t>(pulse - (i * 8) / fall),
                                   static_cast<std::uint8_t>(spo2 - (i * depth) / fall));
            for (int i = uniform(5, 15); i > 0; --i)
                store.AppendSample(static_cast<std::uint8_t>(pulse + uniform(0, 3)),
                                   static_cast<std::uint8_t>(spo2 - uniform(0, 2)));
        } else {
            spo2 = std::clamp(spo2 + uniform(-1, 1), 94, 98);
            pulse = std::clamp(pulse + uniform(-2, 2), 55, 75);
            for (int i = uniform(30, 240); i > 0; --i)
                store.AppendSample(static_cast<std::uint8_t>(pulse + uniform(-1, 1)),
                                   static_cast<std::uint8_t>(spo2));
        }
    }
    RecordingHeader header;
    header.name = u"Benchmark";
    const std::filesystem::path base = recording::SaveRecording(store, header, "day", dir).path;
    return base.string() + ".spoR";
}

} // namespace bench
