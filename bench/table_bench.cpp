// oxalune-cli table over a folder of copies of a 24-hour recording.
//
// Measures, with CPU times from getrusage so that other work on the machine counts little:
// - one open-and-analyse of the recording in this process (the report's figures, and with the
//   standard figures as the table computes them), the reference;
// - the table with -j 1: CPU time per recording, target at most 2x the reference;
// - the table with -j 2: wall time, target at most 0.6x that of -j 1 (needs two idle cores;
//   the load average before and after is printed).
//
// Usage: table_bench [COPIES (default 1000)] [RUNS (default 3; the best run counts)]
#include "analysis/standard_indices.h"
#include "day_recording.h"
#include "recording/recording_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double kTargetCpuFactor = 2.0;
constexpr double kTargetWallRatio = 0.6;

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& r) {
    return Seconds(r.ru_utime) + Seconds(r.ru_stime);
}

double SelfCpu() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return CpuSeconds(r);
}

// CPU seconds of this process per open-and-analyse of file (with the standard figures when
// standard), over enough iterations to last about a second.
double OpenAndAnalyseCpu(const fs::path& file, bool standard) {
    CSampleStore store;
    RecordingHeader header;
    int iterations = 0;
    double odi = 0;
    const double start = SelfCpu();
    double used = 0;
    while (used < 1.0 || iterations < 20) {
        if (recording::OpenRecording(file, recording::OpenMode::ReadOnly, header, store) !=
            recording::OpenResult::Opened) {
            std::fprintf(stderr, "cannot open %s\n", file.c_str());
            std::exit(1);
        }
        if (standard)
            odi += analysis::ComputeStandardFigures(store).odi4.value_or(0);
        ++iterations;
        used = SelfCpu() - start;
    }
    if (odi < 0)
        std::printf("%f\n", odi); // keeps the figures from being optimised away
    return used / iterations;
}

struct TableRun {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds of the child
};

// Runs oxalune-cli table --csv -j JOBS DIR with its output thrown away.
TableRun RunTable(const fs::path& dir, int jobs) {
    const std::string j = std::to_string(jobs);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(OXALUNE_CLI, OXALUNE_CLI, "table", "--csv", "-j", j.c_str(), dir.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    TableRun run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = CpuSeconds(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "table -j %d failed\n", jobs);
        std::exit(1);
    }
    return run;
}

void PrintLoad(const char* when) {
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("load average %s: %.2f %.2f %.2f (%ld cores)\n", when, load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path root =
        fs::temp_directory_path() / ("oxalune_table_bench_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "folder");
    const fs::path day = bench::MakeDayRecording(root);
    for (int i = 0; i < copies; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "day%04d.spoR", i);
        fs::copy_file(day, root / "folder" / name);
    }
    std::printf("%d copies of a 24-hour recording (%ju bytes each)\n", copies,
                static_cast<std::uintmax_t>(fs::file_size(day)));
    PrintLoad("before");

    const double reference = OpenAndAnalyseCpu(day, false);
    const double whole = OpenAndAnalyseCpu(day, true);
    std::printf("open + analyse, one recording in process: %.2f ms CPU (with the standard "
                "figures %.2f ms)\n",
                reference * 1e3, whole * 1e3);

    RunTable(root / "folder", 2); // warms the page cache
    TableRun one{1e9, 1e9}, two{1e9, 1e9};
    for (int r = 0; r < runs; ++r) {
        const TableRun a = RunTable(root / "folder", 1);
        const TableRun b = RunTable(root / "folder", 2);
        one.wall = std::min(one.wall, a.wall);
        one.cpu = std::min(one.cpu, a.cpu);
        two.wall = std::min(two.wall, b.wall);
        two.cpu = std::min(two.cpu, b.cpu);
    }
    const double perRecording = one.cpu / copies;
    std::printf("table -j 1: %.2f s wall, %.2f s CPU, %.2f ms CPU per recording = %.2fx "
                "open + analyse (target %.0fx at most): %s\n",
                one.wall, one.cpu, perRecording * 1e3, perRecording / reference, kTargetCpuFactor,
                perRecording <= kTargetCpuFactor * reference ? "met" : "NOT MET");
    std::printf("table -j 2: %.2f s wall, %.2f s CPU, %.2f ms CPU per recording\n", two.wall,
                two.cpu, two.cpu / copies * 1e3);
    const double ratio = two.wall / one.wall;
    std::printf("wall time -j 2 / -j 1: %.2f (target %.1f at most): %s\n", ratio, kTargetWallRatio,
                ratio <= kTargetWallRatio ? "met" : "NOT MET");
    PrintLoad("after");
    fs::remove_all(root);
    return 0;
}
