// The device link end to end: the simulator plays an oximeter on a pseudo-terminal and
// oxalune-cli download receives from it as COM 1.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "../support/child_process.h"
#include "../support/fake_sysfs.h"
#include "device/discovery.h"
#include "recording/recording_file.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::TempDir;
using Clock = std::chrono::steady_clock;

/// The samples the simulator sends: sample i has pulse 40 + (37 i mod 200), SpO2 70 + (13 i mod
/// 31).
std::vector<Sample> SimulatedSamples(int count) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(
            {static_cast<uint8_t>(40 + (i * 37) % 200), static_cast<uint8_t>(70 + (i * 13) % 31)});
    return samples;
}

/// A working directory with a device folder, a simulator in it and the download command.
class DeviceCli : public ::testing::Test {
protected:
    void StartSimulator(std::vector<std::string> options) {
        std::vector<std::string> argv = {OXALUNE_CLI, "simulate",  "--dir",
                                         DevDir(),    "--timeout", "40"};
        argv.insert(argv.end(), options.begin(), options.end());
        m_simulator = std::make_unique<ChildProcess>(argv, m_dir.Path().string());
        ASSERT_TRUE(m_simulator->WaitForLine("ready")) << m_simulator->Stderr();
    }
    std::unique_ptr<ChildProcess> StartDownload(std::vector<std::string> options) {
        std::vector<std::string> argv = {OXALUNE_CLI, "download", "--dir", "Data"};
        argv.insert(argv.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(
            argv, m_dir.Path().string(),
            std::vector<std::pair<std::string, std::string>>{{"OXALUNE_DEV_DIR", DevDir()}});
    }
    std::string DevDir() const { return (m_dir.Path() / "dev").string(); }
    fs::path DataFile(const std::string& name) const { return m_dir.Path() / "Data" / name; }

    /// The samples of a saved recording, checked against its CSV twin.
    std::vector<Sample> SavedSamples(const std::string& name) {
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
    static void ExpectSamples(const std::vector<Sample>& got, const std::vector<Sample>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].pulse, want[i].pulse) << i;
            EXPECT_EQ(got[i].spo2, want[i].spo2) << i;
        }
    }

    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_simulator;
};

TEST_F(DeviceCli, SilenceAfterTheLastSampleSavesThreeSecondsLater) {
    StartSimulator({"--samples", "120"});
    auto download = StartDownload({"--port", "1", "--name", "night", "--person", "Anna"});
    ASSERT_TRUE(m_simulator->WaitForLine("request"));
    ASSERT_TRUE(m_simulator->WaitForLine("sent 120"));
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
    EXPECT_EQ(header.startTime.substr(9), u"10:30:00");
}

TEST_F(DeviceCli, SizeFrameEndsTheSessionAtTheLastSample) {
    StartSimulator({"--samples", "120", "--size-frame", "--noise", "--split"});
    auto download = StartDownload({"--port", "1", "--name", "sized"});
    ASSERT_TRUE(m_simulator->WaitForLine("size 360"));
    ASSERT_TRUE(m_simulator->WaitForLine("sent 120"));
    const auto lastSample = Clock::now();
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    EXPECT_LT(Clock::now() - lastSample, std::chrono::milliseconds(2000)) << "no timeout wait";
    EXPECT_NE(download->Stderr().find("download: complete"), std::string::npos);
    EXPECT_TRUE(m_simulator->WaitForLine("stop"));
    ExpectSamples(SavedSamples("sized"), SimulatedSamples(120));
}

TEST_F(DeviceCli, HangUpInTheMiddleKeepsEverySampleThatArrived) {
    StartSimulator({"--samples", "120", "--hangup-after", "60"});
    auto download = StartDownload({"--port", "1", "--name", "unplugged"});
    ASSERT_TRUE(m_simulator->WaitForLine("hung up"));
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    EXPECT_NE(download->Stderr().find("no data for 3 s"), std::string::npos);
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
    EXPECT_TRUE(m_simulator->WaitForLine("sent 30"));
    ExpectSamples(SavedSamples("cut"), SimulatedSamples(30));
}

TEST_F(DeviceCli, NoSaveWritesNothing) {
    StartSimulator({"--samples", "10", "--size-frame", "--fast"});
    auto download = StartDownload({"--port", "1", "--no-save"});
    EXPECT_EQ(download->Wait(), 0) << download->Stderr();
    EXPECT_EQ(download->Stdout(), "");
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
    EXPECT_EQ(ports, std::vector<int32_t>{3});
    EXPECT_TRUE(device::IsPortOpenable(3));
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
    std::ofstream(DataFile("taken.csv")) << "x";
    const Case cases[] = {
        {{"--port", "3", "--name", "x"}, 1, "Can't open COM 3 ! \n"},
        {{"--port", "1", "--name", "rec:1"}, 2, "file names do not accept"},
        {{"--port", "1", "--name", "taken"}, 2, "File already exists"},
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
