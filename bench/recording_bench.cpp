// Opening and analysing a 24-hour recording (the report's figures, then the standard ones too),
// and exporting it as EDF+, against merely reading its bytes.
//
// Prints the ratios (the targets are 20 at most), the memory a store holds for the recording once
// it is analysed, and the size of its EDF+ file (the target is under 1 MB).
#include "analysis/standard_indices.h"
#include "day_recording.h"
#include "recording/recording_file.h"
#include "report/edf_export.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kTargetRatio = 20.0;

fs::path MakeDayRecording() {
    const fs::path dir =
        fs::temp_directory_path() / ("oxalune_recording_bench_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return bench::MakeDayRecording(dir);
}

const fs::path& DayFile() {
    static const fs::path file = MakeDayRecording();
    return file;
}

void BM_ReadAndSumBytes(benchmark::State& state) {
    std::vector<unsigned char> bytes(fs::file_size(DayFile()));
    for (auto _ : state) {
        recording::UniqueFile file = recording::OpenFile(DayFile(), "rb");
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file.get());
        unsigned long sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += bytes[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadAndSumBytes)->Unit(benchmark::kMicrosecond);

void BM_OpenRecordingAndAnalyse(benchmark::State& state) {
    CSampleStore store;
    RecordingHeader header;
    for (auto _ : state) {
        // OpenRecording loads the samples and analyses them, as opening a file in the program.
        if (recording::OpenRecording(DayFile(), recording::OpenMode::ReadOnly, header, store) !=
            recording::OpenResult::Opened)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(store.GetDesatEventCount());
    }
    state.counters["desat_events"] = store.GetDesatEventCount();
    state.counters["pulse_events"] = store.GetPulseEventCount();
    state.counters["artifact_pct"] = store.GetDesatFigures().artifactPct.value_or(0);
}
BENCHMARK(BM_OpenRecordingAndAnalyse)->Unit(benchmark::kMicrosecond);

// The whole analysis: the report's figures and the standard ones.
void BM_OpenAnalyseAndStandardFigures(benchmark::State& state) {
    CSampleStore store;
    RecordingHeader header;
    analysis::StandardFigures figures;
    for (auto _ : state) {
        if (recording::OpenRecording(DayFile(), recording::OpenMode::ReadOnly, header, store) !=
            recording::OpenResult::Opened)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(store.GetDesatFigures());
        figures = analysis::ComputeStandardFigures(store);
        benchmark::DoNotOptimize(figures.odi4);
    }
    state.counters["odi3_events"] = static_cast<double>(figures.odi3Events.size());
    state.counters["odi4_events"] = static_cast<double>(figures.odi4Events.size());
}
BENCHMARK(BM_OpenAnalyseAndStandardFigures)->Unit(benchmark::kMicrosecond);

// The EDF+ file of the opened and analysed recording, as the program exports it (the bytes that
// then go to the disk in one write).
void BM_ExportEdf(benchmark::State& state) {
    CSampleStore store;
    RecordingHeader header;
    if (recording::OpenRecording(DayFile(), recording::OpenMode::ReadOnly, header, store) !=
        recording::OpenResult::Opened)
        state.SkipWithError("open failed");
    std::size_t size = 0;
    for (auto _ : state) {
        const report::EdfFile file = report::MakeEdf(header, store, report::AnalysisParameters{});
        if (!file)
            state.SkipWithError(file.error.c_str());
        size = file.bytes.size();
        benchmark::DoNotOptimize(file.bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["annotations"] =
        static_cast<double>(store.GetDesatEventCount() + store.GetPulseEventCount() +
                            store.GetExcludedSegments().size());
}
BENCHMARK(BM_ExportEdf)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of every benchmark run; with --benchmark_repetitions the
// fastest repetition, the one least disturbed by other work on the machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double n = static_cast<double>(run.iterations);
                const std::pair<double, double> seconds = {run.real_accumulated_time / n,
                                                           run.cpu_accumulated_time / n};
                const auto [it, added] = m_seconds.emplace(run.run_name.function_name, seconds);
                if (!added) {
                    it->second.first = std::min(it->second.first, seconds.first);
                    it->second.second = std::min(it->second.second, seconds.second);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    /// Real and CPU seconds per iteration by benchmark name.
    std::map<std::string, std::pair<double, double>> m_seconds;
};

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    DayFile();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto read = reporter.m_seconds.find("BM_ReadAndSumBytes");
    for (const auto& [name, what] :
         {std::pair<const char*, const char*>{"BM_OpenRecordingAndAnalyse", "open + analyse"},
          {"BM_OpenAnalyseAndStandardFigures", "open + analyse + standard figures"},
          {"BM_ExportEdf", "EDF+ export"}}) {
        const auto measured = reporter.m_seconds.find(name);
        if (read == reporter.m_seconds.end() || measured == reporter.m_seconds.end())
            continue;
        const double ratio = measured->second.first / read->second.first;
        const double cpuRatio = measured->second.second / read->second.second;
        std::printf("%s / read + sum: %.1f real time, %.1f CPU time (target %.0f at most): %s\n",
                    what, ratio, cpuRatio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT MET");
    }

    const std::size_t before = HeapInUse();
    {
        auto* store = new CSampleStore;
        RecordingHeader header;
        recording::OpenRecording(DayFile(), recording::OpenMode::ReadOnly, header, *store);
        const std::size_t held = HeapInUse() - before + sizeof(CSampleStore);
        std::printf("store memory for %u samples (24 h 16 min), analysed: %zu bytes (%.2f MiB), "
                    "%u desaturation and %u pulse events\n",
                    store->GetCount(), held, held / 1048576.0, store->GetDesatEventCount(),
                    store->GetPulseEventCount());
        const report::EdfFile edf = report::MakeEdf(header, *store, report::AnalysisParameters{});
        std::printf("EDF+ file of the recording: %zu bytes (target under 1000000): %s\n",
                    edf.bytes.size(), edf.bytes.size() < 1000000 ? "met" : "NOT MET");
        delete store;
    }
    benchmark::Shutdown();
    fs::remove_all(DayFile().parent_path());
    return 0;
}
