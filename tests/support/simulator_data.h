#pragma once

// What `oxalune-cli simulate` sends, and the bytes a saved recording of it must hold, made here
// independently of the program's writer. Header-only so that every test program can use it.

#include <cstdint>
#include <string>
#include <vector>

#include "recording/sample_store.h"

namespace testsupport {

/// Samples first .. first + count - 1 of the simulator: sample i has pulse 40 + (37 i mod 200)
/// and SpO2 70 + (13 i mod 31).
inline std::vector<Sample> SimulatedSamples(int count, int first = 0) {
    std::vector<Sample> samples;
    for (int i = first; i < first + count; ++i)
        samples.push_back({static_cast<std::uint8_t>(40 + (i * 37) % 200),
                           static_cast<std::uint8_t>(70 + (i * 13) % 31)});
    return samples;
}

/// The sample block of a .spoR: pulse, SpO2 for each sample.
inline std::string SampleBytes(const std::vector<Sample>& samples) {
    std::string bytes;
    for (const Sample& s : samples) {
        bytes += static_cast<char>(s.pulse);
        bytes += static_cast<char>(s.spo2);
    }
    return bytes;
}

/// The text of a .csv: a "SPO2","PULSE" line, then SpO2 and pulse of each sample, CR LF ended.
inline std::string CsvText(const std::vector<Sample>& samples) {
    std::string text = "\"SPO2\",\"PULSE\"\r\n";
    for (const Sample& s : samples)
        text += "\"" + std::to_string(s.spo2) + "\",\"" + std::to_string(s.pulse) + "\"\r\n";
    return text;
}

} // namespace testsupport
