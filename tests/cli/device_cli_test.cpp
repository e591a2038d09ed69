// The device link end to end: the simulator plays an oximeter on a pseudo-terminal and
// oxalune-cli download receives from it as COM 1.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

#include "../support/child_process.h"
#include "../support/conditions.h"
#include "../support/fake_sysfs.h"
#include "../support/simulator_data.h"
#include "../support/temp_dir.h"
#include "device/discovery.h"
#include "platform/serial_device.h"
#include "recording/recording_file.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "text/utf16.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::CsvText;
using testsupport::SampleBytes;
using testsupport::SimulatedSamples;
using testsupport::TempDir;
using Clock = std::chrono::steady_clock;

/// A working directory with a device folder, a simulator in it and the download command.
class DeviceCli : public ::testing::Test {
protected:
    // Starts the simulator in the test's directory with its device folder and --timeout 40. It
    // then blocks until the simulator prints ready, so the download starts only after that.
    void StartSimulator(std::vector<std::string> options) {
        std::vector<std::string> argv = {OXALUNE_CLI, "simulate",  "--dir",
                                         DevDir(),    "--timeout", "40"};
        argv.insert(argv.end(), options.begin(), options.end());
        m_simulator = std::make_unique<ChildProcess>(argv, m_dir.Path().string());
        ASSERT_TRUE(m_simulator->WaitForLine("ready")) << m_simulator->Stderr();
    }
    std::unique_ptr<ChildProcess>
    StartDownload(std::vector<std::string> options,
                  std::vector<std::pair<std::string, std::string>> env = {}) {
        // Runs from the test's directory and saves under the relative folder Data. OXALUNE_DEV_DIR
        // is appended to the caller's variables so the download looks in the simulator's device
        // folder.
        std::vector<std::string> argv = {OXALUNE_CLI, "download", "--dir", "Data"};
        argv.insert(argv.end(), options.begin(), options.end());
        env.emplace_back("OXALUNE_DEV_DIR", DevDir());
        return std::make_unique<ChildProcess>(argv, m_dir.Path().string(), env);
    }
    std::string DevDir() const { return (m_dir.Path() / "dev").string(); }
    /// Waits for the simulator's next line holding text, then for the download's exit; the
    /// exit status and the milliseconds from the line to the exit.
    std::pair<int, long long> ExitAfter(ChildProcess& download, const std::string& text) {
        // The clock is read after the simulator's line, so the milliseconds measure only how long
        // the download takes to notice the end and exit.
        EXPECT_TRUE(m_simulator->WaitForLine(text, 30000)) << text;
        const auto seen = Clock::now();
        const int status = download.Wait(60000);
        return {status,
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - seen).count()};
    }
    fs::path DataFile(const std::string& name) const { return m_dir.Path() / "Data" / name; }

    /// The samples of a saved recording, checked against its CSV twin.
    std::vector<Sample> SavedSamples(const std::string& name) {
        // Checks use EXPECT rather than ASSERT, so a failed open still returns (empty) samples and
        // the caller's size check reports it.
        RecordingHeader header;
        CSampleStore store;
        EXPECT_EQ(recording::OpenRecording(DataFile(name + ".spoR"), recording::OpenMode::ReadOnly,
                                           header, store),
                  recording::OpenResult::Opened);
        std::vector<Sample> samples;
        for (uint32_t i = 0; i < store.GetCount(); ++i)
            samples.push_back(*store.GetItem(i));
        EXPECT_EQ(header.sampleCount, static_cast<int32_t>(samples.size()));
        std::ifstream csv(DataFile(name + ".csv"), std::ios::binary);
        std::stringstream text;
        text << csv.rdbuf();
        EXPECT_EQ(text.str(), recording::MakeCsvText(store));
        return samples;
    }
    // Compares only pulse and spo2, index by index, after an ASSERT on the lengths that stops this
    // helper on a mismatch.
    static void ExpectSamples(const std::vector<Sample>& got, const std::vector<Sample>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].pulse, want[i].pulse) << i;
            EXPECT_EQ(got[i].spo2, want[i].spo2) << i;
        }
    }

    // Holds the dev folder, the Data folder and any other files of one test.
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_simulator;
};

TEST_F(DeviceCli, SilenceAfterTheLastSampleSavesThreeSecondsLater) {
    StartSimulator({"--samples", "120"});
    // --person Anna goes into the header's name, which is checked below.
    auto download = StartDownload({"--port", "1", "--name", "night", "--person", "Anna"});
    ASSERT_TRUE(m_simulator->WaitForLine("request"));
    ASSERT_TRUE(m_simulator->WaitForLine("sent 120"));
    // Read after the simulator reports its 120th sample, so the measured wait covers the
    // download's silence timeout and its save.
    const auto lastSample = Clock::now();
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    const auto waited = Clock::now() - lastSample;
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(6000));
    EXPECT_TRUE(m_simulator->WaitForLine("stop")) << "the session's end sends the stop command";
    EXPECT_EQ(m_simulator->Wait(), 0);

    EXPECT_EQ(download->Stdout(), "Data/night.spoR\n");
    EXPECT_NE(download->Stderr().find("Device connected : \nwaiting for data ...\n"),
              std::string::npos);
    EXPECT_NE(download->Stderr().find("Receiving data\nPlease wait \n"), std::string::npos);
    ExpectSamples(SavedSamples("night"), SimulatedSamples(120));
    RecordingHeader header;
    CSampleStore store;
    recording::OpenRecording(DataFile("night.spoR"), recording::OpenMode::ReadOnly, header, store);
    EXPECT_EQ(header.name, u"Anna");
    // startTime has the form mm/dd/yy HH:MM:SS, as the dated test builds it. From index 9 on is
    // the time of day, which does not depend on the day the test runs.
    EXPECT_EQ(header.startTime.substr(9), u"10:30:00");
}

TEST_F(DeviceCli, ADayAtFullSpeedArrivesWholeAndInOrder) {
    StartSimulator({"--samples", "86400", "--size-frame", "--fast"});
    auto download = StartDownload({"--port", "1", "--name", "day"});
    EXPECT_EQ(download->Wait(60000), 0) << download->Stderr();
    EXPECT_NE(download->Stderr().find("download: complete"), std::string::npos)
        << download->Stderr();
    const auto want = SimulatedSamples(86400);
    const std::string spoR = testutil::ReadBytes(DataFile("day.spoR"));
    // Bytes from offset 664 on are the samples, two per sample, so a day takes 664 + 2 × 86400 =
    // 173464 bytes.
    ASSERT_EQ(spoR.size(), 664u + 2 * 86400);
    // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing both whole byte strings.
    EXPECT_TRUE(spoR.substr(664) == SampleBytes(want)) << "the samples, byte for byte";
    EXPECT_TRUE(testutil::ReadBytes(DataFile("day.csv")) == CsvText(want))
        << "the CSV, byte for byte";
    RecordingHeader header;
    CSampleStore store;
    ASSERT_EQ(recording::OpenRecording(DataFile("day.spoR"), recording::OpenMode::ReadOnly, header,
                                       store),
              recording::OpenResult::Opened);
    EXPECT_EQ(header.sampleCount, 86400);
}

TEST_F(DeviceCli, StreamsThatStopAfterAHeaderOrASizeFrameEndWithinSeconds) {
    struct Case {
        std::vector<std::string> options;
        std::string lastLine; // the simulator's line once it has sent all it will send
        std::string told;
    };
    const Case cases[] = {
        {{"--samples", "0"}, "header", "download: no data for 3 s"},
        {{"--samples", "0", "--size-frame", "--announce", "360", "--no-header"},
         "size 360",
         "download: Received 0 of 120 announced samples."},
        {{"--samples", "10", "--hangup-after", "0"}, "hung up", "download: the port hung up"},
    };
    for (const Case& c : cases) {
        StartSimulator(c.options);
        auto download = StartDownload({"--port", "1", "--name", "empty"});
        // ExitAfter waits for that line, then times the download's exit. Staying under 10 s shows
        // each ending is noticed by the data timeout at the latest.
        const auto [status, ms] = ExitAfter(*download, c.lastLine);
        EXPECT_EQ(status, 1) << c.lastLine << download->Stderr();
        EXPECT_LT(ms, 10000) << c.lastLine << ": ends by the data timeout";
        EXPECT_NE(download->Stderr().find(c.told), std::string::npos) << download->Stderr();
        // Every case ends with status 1 and nothing saved, since no sample arrived.
        EXPECT_NE(download->Stderr().find("no samples received, nothing saved"), std::string::npos);
        // Ending the simulator before the next case lets a new one start on the same device
        // folder.
        m_simulator.reset();
    }
}

TEST_F(DeviceCli, TenRecordingsBackToBackAreEachSavedWithoutWaiting) {
    StartSimulator({"--recordings", "10", "--samples", "30", "--fast"});
    auto download = StartDownload({"--port", "1", "--name", "burst"});
    EXPECT_EQ(download->Wait(60000), 0) << download->Stderr();
    std::vector<std::string> names;
    std::istringstream printed(download->Stdout());
    // The download prints one saved path per line; the stems give the recording names in saving
    // order.
    for (std::string line; std::getline(printed, line);)
        names.push_back(fs::path(line).stem().string());
    ASSERT_EQ(names.size(), 10u) << download->Stdout();
    EXPECT_EQ(names[0], "burst");
    for (size_t k = 0; k < names.size(); ++k) {
        if (k > 0) {
            EXPECT_LT(names[k - 1], names[k]) << "names follow the order of saving";
        }
        // Recording k is compared with SimulatedSamples(30, 30k); for example, k = 2 is compared
        // with SimulatedSamples(30, 60). The ten recordings together follow one continuous
        // simulated sequence.
        ExpectSamples(SavedSamples(names[k]), SimulatedSamples(30, 30 * static_cast<int>(k)));
    }
    // The first nine end at the next header while the device still sends; the last one at the
    // data timeout. Nine saves in a row took nine seconds when each waited for a new second.
    const auto written = [&](size_t k) {
        return fs::last_write_time(DataFile(names[k] + ".spoR"));
    };
    // From the first save to the ninth are eight intervals, and all of them must fit within 2 s.
    const auto nine =
        std::chrono::duration_cast<std::chrono::milliseconds>(written(8) - written(0));
    std::cerr << "nine back-to-back saves took " << nine.count() << " ms\n";
    EXPECT_LT(nine.count(), 2000);
}

TEST_F(DeviceCli, AFullStoreEndsTheDownloadAndSaysSo) {
    StartSimulator({"--samples", "87500", "--fast"});
    auto download = StartDownload({"--port", "1", "--name", "long"});
    EXPECT_EQ(download->Wait(60000), 0) << download->Stderr();
    // Both lines are searched as one substring, so they must be adjacent and in this order.
    EXPECT_NE(download->Stderr().find("download: store full\n"
                                      "download: Store full: 87382 samples kept, the rest not "
                                      "taken.\n"),
              std::string::npos)
        << download->Stderr();
    // The saved recording is exactly the first 87382 simulated samples; the rest are dropped.
    ExpectSamples(SavedSamples("long"), SimulatedSamples(87382));
}

TEST_F(DeviceCli, TheStartIsTheHeadersTimeOfDayOnTheRightDate) {
    // A night begun ten hours before a download at about five in the morning began yesterday
    // evening. The download runs in a zone where it is about five now.
    const std::time_t now = std::time(nullptr);
    // Minutes since UTC midnight; for example, at 03:00 UTC this is 180.
    const long utcMinute = static_cast<long>((now / 60) % 1440);
    // The second modulo handles C++'s negative remainder. Example at 03:00 UTC: (180 − 300) % 1440
    // is −120, adding 1440 and reducing gives 1320, so the zone OXA+22:00 makes local time 05:00
    // of the previous day.
    const long offset = ((utcMinute - 5 * 60) % 1440 + 1440) % 1440; // west of UTC
    char zone[32];
    // POSIX TZ form: a name, then the hours and minutes by which local time is behind UTC (plus
    // means west).
    std::snprintf(zone, sizeof zone, "OXA+%02ld:%02ld", offset / 60, offset % 60);
    // TZ is changed in this process only to compute the expected start. It is restored before the
    // child runs, and the child gets the zone through its own environment.
    const char* previous = std::getenv("TZ");
    // Copied, since setenv may invalidate the pointer getenv returned.
    const std::string previousZone = previous ? previous : "";
    ::setenv("TZ", zone, 1);
    ::tzset();
    // Ten hours before about 05:00 local time is about 19:00 the previous evening, so the expected
    // date is yesterday's.
    const std::time_t began = now - 10 * 3600;
    std::tm tm{};
    localtime_r(&began, &tm);
    char start[8];
    // The simulator is told only the time of day as HH:MM; the download has to place it on the
    // right date.
    std::snprintf(start, sizeof start, "%02d:%02d", tm.tm_hour, tm.tm_min);
    char want[32];
    // Seconds are fixed at 00 because the start given to the simulator has only minutes.
    std::strftime(want, sizeof want, "%m/%d/%y %H:%M:00", &tm);
    if (previous)
        ::setenv("TZ", previousZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    StartSimulator({"--samples", "120", "--size-frame", "--fast", "--start", start});
    auto download = StartDownload({"--port", "1", "--name", "dated"}, {{"TZ", zone}});
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    RecordingHeader header;
    CSampleStore store;
    ASSERT_EQ(recording::OpenRecording(DataFile("dated.spoR"), recording::OpenMode::ReadOnly,
                                       header, store),
              recording::OpenResult::Opened);
    EXPECT_EQ(text::ToUtf8(header.startTime), want) << "zone " << zone;
}

TEST_F(DeviceCli, AFailedSaveSaysWhyExitsThreeAndTakesTheFallbackFolder) {
    // A 64 kB tmpfs for the full-disk case; when it cannot be mounted, that case is skipped below.
    testutil::SmallTmpfs full(64 * 1024);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> options;
        int status;
        std::string stdoutText;
        std::vector<std::string> told;
    };
    // Saving under a plain file named Data fails with Not a directory.
    const auto dataIsAFile = [&] { std::ofstream(m_dir.Path() / "Data") << "x"; };
    // Data becomes a symlink into the filled tmpfs, so writes fail with No space left on device.
    const auto dataIsFull = [&] {
        fs::create_directories(full.Path() / "Data");
        full.Fill();
        fs::create_directory_symlink(full.Path() / "Data", m_dir.Path() / "Data");
    };
    const std::vector<Case> cases = {
        {"Data is a file",
         dataIsAFile,
         {},
         3,
         "",
         {"download: The recording could not be saved: Data: Not a directory", "not saved"}},
        {"Data is a file, with a fallback",
         dataIsAFile,
         {"--save-to", "rescue"},
         0,
         "rescue/night.spoR\n",
         {"Data: Not a directory"}},
        {"a full disk",
         dataIsFull,
         {},
         3,
         "",
         {"Data/night.spoR: No space left on device", "120 samples received were not saved"}},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "a full disk" && !full.Mounted())
            continue; // no tmpfs here
        // Clears whatever Data the previous case left (directory, symlink or file). Errors are
        // ignored because it may not exist.
        std::error_code ec;
        fs::remove_all(m_dir.Path() / "Data", ec);
        fs::remove(m_dir.Path() / "Data", ec);
        c.arrange();
        StartSimulator({"--samples", "120", "--size-frame", "--fast"});
        std::vector<std::string> options = {"--port", "1", "--name", "night"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        auto download = StartDownload(options);
        EXPECT_EQ(download->Wait(), c.status) << c.what << download->Stderr();
        EXPECT_EQ(download->Stdout(), c.stdoutText) << c.what;
        for (const auto& text : c.told)
            EXPECT_NE(download->Stderr().find(text), std::string::npos)
                << c.what << ": " << download->Stderr();
        EXPECT_EQ(download->Stderr().find("no samples received"), std::string::npos)
            << c.what << ": the device is not blamed";
        // With --save-to, the save falls back to the rescue folder and exits 0; the recording
        // there must hold all 120 samples.
        if (c.status == 0) {
            RecordingHeader header;
            CSampleStore store;
            EXPECT_EQ(recording::OpenRecording(m_dir.Path() / "rescue" / "night.spoR",
                                               recording::OpenMode::ReadOnly, header, store),
                      recording::OpenResult::Opened);
            EXPECT_EQ(store.GetCount(), 120u);
        }
        m_simulator.reset();
    }
}

TEST_F(DeviceCli, ARecordingWrittenWithoutItsCsvIsAFailedSave) {
    // The 40 kB .spoR fits under the file size limit, the 250 kB .csv does not.
    StartSimulator({"--samples", "20000", "--size-frame", "--fast"});
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // SIGXFSZ is ignored while the limit is set, so the spawned download inherits the ignored
    // disposition. It then gets a File too large error instead of being killed.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Soft limit of 100000 bytes; the hard limit is kept so the old limit can be restored.
    const rlimit limit{100000, before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto download = StartDownload({"--port", "1", "--name", "night"}); // inherits the limit
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(download->Wait(), 3) << download->Stderr();
    EXPECT_NE(download->Stderr().find("Data/night.csv: File too large"), std::string::npos)
        << download->Stderr();
    EXPECT_FALSE(fs::exists(DataFile("night.spoR"))) << "a save is both files or none";
}

TEST_F(DeviceCli, SizeFrameEndsTheSessionAtTheLastSample) {
    StartSimulator({"--samples", "120", "--size-frame", "--noise", "--split"});
    auto download = StartDownload({"--port", "1", "--name", "sized"});
    ASSERT_TRUE(m_simulator->WaitForLine("size 360"));
    ASSERT_TRUE(m_simulator->WaitForLine("sent 120"));
    const auto lastSample = Clock::now();
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    // With a size frame the download knows the count, so it ends at the last sample instead of
    // waiting out the data timeout.
    EXPECT_LT(Clock::now() - lastSample, std::chrono::milliseconds(2000)) << "no timeout wait";
    EXPECT_NE(download->Stderr().find("download: complete"), std::string::npos);
    EXPECT_TRUE(m_simulator->WaitForLine("stop"));
    ExpectSamples(SavedSamples("sized"), SimulatedSamples(120));
}

TEST_F(DeviceCli, HangUpInTheMiddleKeepsEverySampleThatArrived) {
    // --hangup-after 60 ends the link after 60 samples, and all of them must be saved.
    StartSimulator({"--samples", "120", "--hangup-after", "60"});
    auto download = StartDownload({"--port", "1", "--name", "unplugged"});
    ASSERT_TRUE(m_simulator->WaitForLine("hung up"));
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    EXPECT_NE(download->Stderr().find("download: the port hung up"), std::string::npos);
    ExpectSamples(SavedSamples("unplugged"), SimulatedSamples(60));
}

TEST_F(DeviceCli, InterruptSendsStopAndSavesWhatArrived) {
    StartSimulator({"--samples", "120", "--stall-after", "30", "--stall-ms", "2500", "--fast"});
    auto download = StartDownload({"--port", "1", "--name", "cut"});
    ASSERT_TRUE(m_simulator->WaitForLine("stall"));
    // Ctrl-C right away: samples still on their way are parsed before the end.
    download->Signal(SIGINT);
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    EXPECT_NE(download->Stderr().find("download: interrupted"), std::string::npos);
    EXPECT_TRUE(m_simulator->WaitForLine("stop"));
    // The simulator reports 30 sent, and the recording must hold exactly those, with none lost to
    // the interrupt.
    EXPECT_TRUE(m_simulator->WaitForLine("sent 30"));
    ExpectSamples(SavedSamples("cut"), SimulatedSamples(30));
}

TEST_F(DeviceCli, NoSaveWritesNothing) {
    StartSimulator({"--samples", "10", "--size-frame", "--fast"});
    auto download = StartDownload({"--port", "1", "--no-save"});
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    EXPECT_EQ(download->Stdout(), "");
    // --no-save must not even create the Data folder.
    EXPECT_FALSE(fs::exists(m_dir.Path() / "Data"));
    EXPECT_TRUE(m_simulator->WaitForLine("stop"));
}

TEST_F(DeviceCli, SimulatedBridgeIsFoundByThePortSearch) {
    const std::string sysfs = (m_dir.Path() / "sys").string();
    StartSimulator({"--port", "3", "--sysfs", sysfs});
    ::setenv("OXALUNE_SYSFS_ROOT", sysfs.c_str(), 1);
    ::setenv("OXALUNE_DEV_DIR", DevDir().c_str(), 1);
    std::vector<int32_t> ports;
    EXPECT_TRUE(device::FindDevicePorts(ports));
    // The simulator was started as port 3, and the search must report only that port.
    EXPECT_EQ(ports, std::vector<int32_t>{3});
    EXPECT_TRUE(device::IsPortOpenable(3)) << "a pseudo-terminal is held by its simulator";
    EXPECT_EQ(platform::OtherProcessesHolding(DevDir() + "/ttyUSB2").size(), 1u)
        << "the simulator holding the terminal is seen";
    ::unsetenv("OXALUNE_SYSFS_ROOT");
    ::unsetenv("OXALUNE_DEV_DIR");
}

TEST_F(DeviceCli, RefusesBadArgumentsAndMissingPorts) {
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string message;
    };
    fs::create_directories(m_dir.Path() / "Data");
    // A file named taken.csv already in Data makes the name taken refused, even with no
    // taken.spoR.
    std::ofstream(DataFile("taken.csv")) << "x";
    // No simulator runs here, so COM 3 cannot be opened. Status 1 is an open failure at run time
    // and status 2 a refused argument; an empty message matches any stderr.
    const Case cases[] = {
        {{"--port", "3", "--name", "x"}, 1, "Can't open COM 3 ! \n"},
        {{"--port", "1", "--name", "rec:1"}, 2, "file names do not accept"},
        {{"--port", "1", "--name", "taken"}, 2, "File already exists"},
        {{"--port", "1", "--name", std::string(240, 'n')},
         2,
         "The recording name is too long for the file system."},
        {{"--port", "1"}, 2, "--name is required"},
        {{"--port", "0", "--name", "x"}, 2, ""},
    };
    for (const auto& c : cases) {
        auto download = StartDownload(c.options);
        EXPECT_EQ(download->Wait(), c.status) << c.options[1] << c.options.back();
        EXPECT_NE(download->Stderr().find(c.message), std::string::npos) << download->Stderr();
    }
}

} // namespace
