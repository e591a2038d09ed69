// Converting a full four-day trend file against copying the same file's bytes.
#include "recording/converter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds the scratch folder and its trend file once, on the first call, through the static lambda.
// Both benchmarks and RemoveOutputs share it, so the file is written before any timing starts.
const fs::path& Dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "oxalune_converter_bench";
        // Clearing the folder first leaves the converter nothing from an earlier run, so it sees
        // only this trend file.
        fs::remove_all(d);
        fs::create_directories(d);
        // A 100-byte header followed by 4 bytes for each of the kRingRecords records.
        std::vector<char> bytes(100 + 4 * static_cast<std::size_t>(convert::kRingRecords));
        const std::uint16_t start[] = {2012, 8, 3, 15, 22, 0, 0, 0};
        // Eight 16-bit values fill bytes 0 to 15, low byte first.
        for (int i = 0; i < 8; ++i) {
            bytes[2 * i] = static_cast<char>(start[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(start[i] >> 8);
        }
        // The record count goes in bytes 16 to 19, low byte first. It is set to the full ring so
        // that every record is converted.
        const std::int32_t count = convert::kRingRecords;
        for (int i = 0; i < 4; ++i)
            bytes[16 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        for (std::size_t r = 0; r < static_cast<std::size_t>(convert::kRingRecords); ++r) {
            // Byte 0 of each record cycles through 90 to 98 and byte 2 through 60 to 89; bytes 1
            // and 3 stay zero.
            bytes[100 + 4 * r] = static_cast<char>(90 + r % 9);
            bytes[100 + 4 * r + 2] = static_cast<char>(60 + r % 30);
        }
        std::ofstream(d / "01Trend.spo2", std::ios::binary).write(bytes.data(), bytes.size());
        return d;
    }();
    return dir;
}

// Deletes the four day files the conversion writes, days 0 to 3. This makes each timed conversion
// write them again rather than find them already present.
void RemoveOutputs() {
    for (int day = 0; day < 4; ++day)
        fs::remove(convert::DayFileName(Dir() / "01Trend.spoR", day));
}

void BM_CopyTrendFile(benchmark::State& state) {
    const fs::path target = Dir() / "copy.spo2";
    for (auto _ : state) {
        fs::copy_file(Dir() / "01Trend.spo2", target, fs::copy_options::overwrite_existing);
        benchmark::ClobberMemory();
    }
    fs::remove(target);
}
BENCHMARK(BM_CopyTrendFile)->Unit(benchmark::kMillisecond);

void BM_ConvertTrendFile(benchmark::State& state) {
    for (auto _ : state) {
        // Pausing keeps the file removal out of the measured time.
        state.PauseTiming();
        RemoveOutputs();
        state.ResumeTiming();
        if (!convert::ConvertTrendFile(Dir() / "01Trend.spo2", {}, Dir() / "01Trend.spoR"))
            state.SkipWithError("conversion failed");
    }
    RemoveOutputs();
}
BENCHMARK(BM_ConvertTrendFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
