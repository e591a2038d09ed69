// Device sessions through the real main frame: the simulator plays the oximeter on a
// pseudo-terminal that the device tree shows as a bridge at COM 1; the New Session dialog finds
// it, the frame receives, saves and reopens the recording.
#include "../support/child_process.h"
#include "../support/fake_sysfs.h"
#include "../support/pty_device.h"
#include "../support/simulator_data.h"
#include "../support/temp_dir.h"
#include "device/new_person_dlg.h"
#include "frame/oxalune_frm.h"
#include "frame_test_util.h"
#include "gui_test_util.h"
#include "recording/recording_file.h"
#include "ui/message_box.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;

/// The samples the simulator sends: sample i has pulse 40 + (37 i mod 200), SpO2 70 + (13 i mod
/// 31).
void ExpectSimulatedSamples(const CSampleStore& store, int count) {
    // ASSERT stops the test on a wrong count, so the loop never reads past the store's end.
    ASSERT_EQ(store.GetCount(), static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        // For example, i = 6 gives pulse 40 + 222 % 200 = 62 and SpO2 70 + 78 % 31 = 86.
        EXPECT_EQ(store.GetItem(i)->pulse, 40 + (i * 37) % 200) << i;
        EXPECT_EQ(store.GetItem(i)->spo2, 70 + (i * 13) % 31) << i;
    }
}

struct FrameDevice : ::testing::Test {
    testsupport::TempDir dir;
    // Saved so TearDown can restore the working directory that SetUp changes.
    fs::path previousDir = fs::current_path();
    OxaluneFrm* frame = nullptr;
    std::unique_ptr<ChildProcess> simulator;
    // The frame's timers and queued events need a running event loop.
    wxGUIEventLoop loop;
    std::unique_ptr<wxEventLoopActivator> activeLoop;

    void SetUp() override {
        fs::current_path(dir.Path()); // recordings go to Data/ below here
        testsupport::FakeSysfs sysfs(dir.Path() / "sys");
        sysfs.AddPort(0, "1-1", 0x10C4, 0xEA60, "0001");
        ::setenv("OXALUNE_SYSFS_ROOT", sysfs.Root().c_str(), 1);
        ::setenv("OXALUNE_DEV_DIR", DevDir().c_str(), 1);
        fs::create_directories(DevDir());
        // The loop is activated before the frame is built and stays active until TearDown resets
        // it.
        activeLoop = std::make_unique<wxEventLoopActivator>(&loop);
        frame = guitest::NewLaidOutFrame();
    }
    void TearDown() override {
        // Null when a test has already closed the frame, which then destroyed itself.
        if (frame)
            frame->Destroy();
        // Lets the deferred destroy run while the loop is still active. Only then is the loop
        // released and the simulator stopped.
        guitest::Flush();
        activeLoop.reset();
        simulator.reset();
        ::unsetenv("OXALUNE_SYSFS_ROOT");
        ::unsetenv("OXALUNE_DEV_DIR");
        fs::current_path(previousDir);
    }

    std::string DevDir() const { return (dir.Path() / "dev").string(); }
    DeviceSlot& Slot() { return frame->Slot(0); }

    /// Runs the event loop for at most 20 ms.
    void RunLoop() {
        // Returns after at most 20 ms, sooner if an event arrives.
        loop.DispatchTimeout(20);
        wxTheApp->ProcessPendingEvents();
    }
    /// Runs the event loop until done holds (at most timeoutMs); done's last answer.
    template <typename Done> bool RunUntil(Done done, int timeoutMs = 15000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && Clock::now() < deadline)
            RunLoop();
        // Returns a fresh answer, so a condition that turns true just at the deadline still
        // counts.
        return done();
    }
    /// Waits for the simulator's next line holding text while the frame runs.
    bool SimulatorSays(const std::string& text, int timeoutMs = 15000) {
        // RunLoop is the callback run while waiting, so the frame keeps receiving and its timers
        // keep firing.
        return simulator->WaitForLine(text, timeoutMs, [this] { RunLoop(); });
    }

    void StartSimulator(std::vector<std::string> options) {
        std::vector<std::string> argv = {OXALUNE_CLI, "simulate",  "--dir",
                                         DevDir(),    "--timeout", "40"};
        argv.insert(argv.end(), options.begin(), options.end());
        simulator = std::make_unique<ChildProcess>(argv);
        // Waits for the simulator's "ready" line, so the port is there before the dialog searches
        // for it.
        ASSERT_TRUE(simulator->WaitForLine("ready")) << simulator->Stderr();
    }

    /// New Session in connection mode: the dialog searches the ports, the user names the
    /// recording and presses Ok.
    void NewSession(const wxString& recordingName) {
        guitest::ModalAnswerer answer([&](wxDialog& dialog) {
            auto* person = dynamic_cast<NewPersonDlg*>(&dialog);
            // Any other dialog is cancelled.
            if (!person)
                return static_cast<int>(wxID_CANCEL);
            person->SearchPorts();
            EXPECT_EQ(guitest::Find<wxComboBox>(person, "WxComboBox1")->GetValue(), "COM1");
            guitest::Find<wxTextCtrl>(person, "WxEdit_NAME")->ChangeValue("Anna");
            guitest::Find<wxTextCtrl>(person, "WxEditFile")->ChangeValue(recordingName);
            guitest::Click(guitest::Find<wxButton>(person, "WxButton1"));
            // The Ok click has set the dialog's return code, and that code is passed back as the
            // result of ShowModal.
            return person->GetReturnCode();
        });
        wxCommandEvent click(wxEVT_BUTTON, OxaluneFrm::ID_NEWSESSION);
        // The event is handled at once, and the New Session dialog is shown and answered inside
        // this call.
        frame->GetEventHandler()->ProcessEvent(click);
        ASSERT_EQ(answer.Shown(), 1);
    }

    bool Reviewing() { return Slot().sessionState == kFileSession; }
};

TEST_F(FrameDevice, SilenceSavesThreeSecondsAfterTheLastSampleAndReopensTheRecording) {
    StartSimulator({"--samples", "120"});
    NewSession("night");
    ASSERT_EQ(Slot().sessionState, kDeviceSession);
    EXPECT_EQ(Slot().display->GetMessages(),
              (std::vector<wxString>{"Device connected : ", "waiting for data ..."}));
    ASSERT_TRUE(SimulatorSays("request")) << "the request timer asks the device";
    ASSERT_TRUE(SimulatorSays("header"));
    EXPECT_TRUE(RunUntil([&] { return Slot().display->GetMessages().size() == 3; }));
    EXPECT_EQ(Slot().display->GetMessages()[0], "Receiving data");
    ASSERT_TRUE(SimulatorSays("sent 120"));
    const auto lastSample = Clock::now();
    ASSERT_TRUE(RunUntil([&] { return Reviewing(); }));
    const auto waited = Clock::now() - lastSample;
    // The session ends after about three seconds of silence; the upper bound leaves slack for the
    // 20 ms loop steps and scheduling.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(6000));
    EXPECT_TRUE(SimulatorSays("stop")) << "the end of the session sends the stop command";

    // The view reviews the file just written, which holds exactly the samples sent.
    ExpectSimulatedSamples(*Slot().store, 120);
    EXPECT_EQ(Slot().header.name, u"Anna");
    // Skips the date and its space ("08/15/12 " is 9 characters), leaving the time of day.
    EXPECT_EQ(Slot().header.startTime.substr(9), u"10:30:00");
    EXPECT_EQ(fs::path(Slot().fileName.utf8_string()), fs::absolute("Data/night.spoR"));
    EXPECT_TRUE(fs::exists("Data/night.csv"));
    RecordingHeader header;
    CSampleStore store;
    ASSERT_EQ(
        recording::OpenRecording("Data/night.spoR", recording::OpenMode::ReadOnly, header, store),
        recording::OpenResult::Opened);
    ExpectSimulatedSamples(store, 120);
    // The port is released once the session ends.
    EXPECT_FALSE(Slot().link->Session().HasPort());
}

TEST_F(FrameDevice, AnnouncedSizeEndsTheSessionAtTheLastSample) {
    StartSimulator({"--samples", "120", "--size-frame", "--noise", "--split"});
    NewSession("sized");
    // 360 bytes for 120 samples, 3 bytes per sample.
    ASSERT_TRUE(SimulatorSays("size 360"));
    ASSERT_TRUE(SimulatorSays("sent 120"));
    const auto lastSample = Clock::now();
    ASSERT_TRUE(RunUntil([&] { return Reviewing(); }));
    // The announced size lets the session end at the last sample instead of waiting out the
    // silence.
    EXPECT_LT(Clock::now() - lastSample, std::chrono::milliseconds(2000)) << "no timeout wait";
    EXPECT_TRUE(SimulatorSays("stop"));
    ExpectSimulatedSamples(*Slot().store, 120);
}

TEST_F(FrameDevice, ClosingTheSessionSendsStopAndKeepsWhatArrived) {
    StartSimulator({"--samples", "120", "--stall-after", "30", "--stall-ms", "20000"});
    NewSession("closed");
    ASSERT_TRUE(SimulatorSays("stall"));
    // The 30 samples are read; let the frame parse them before the user closes.
    ASSERT_TRUE(RunUntil([&] { return Slot().store->GetCount() == 30; }));
    // Answers Yes to the close question; the catcher also records the message.
    guitest::MessageCatcher answers({wxYES});
    wxCommandEvent click(wxEVT_BUTTON, OxaluneFrm::ID_NEWSESSION);
    // Pressing New Session while a session runs asks to close it first.
    frame->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(answers.Messages().size(), 1u);
    EXPECT_EQ(answers.Messages()[0].text, "Close this session ?");
    EXPECT_TRUE(SimulatorSays("stop"));
    EXPECT_TRUE(Reviewing());
    ExpectSimulatedSamples(*Slot().store, 30);
}

TEST_F(FrameDevice, HangUpInTheMiddleSavesEverySampleThatArrived) {
    StartSimulator({"--samples", "120", "--hangup-after", "60"});
    NewSession("unplugged");
    ASSERT_TRUE(SimulatorSays("hung up"));
    ASSERT_TRUE(RunUntil([&] { return Reviewing(); }));
    // All 60 samples that came before the hang-up are kept.
    ExpectSimulatedSamples(*Slot().store, 60);
}

TEST_F(FrameDevice, ExitDuringASessionSendsStopAndSaves) {
    StartSimulator({"--samples", "120", "--stall-after", "40", "--stall-ms", "20000"});
    NewSession("exit");
    ASSERT_TRUE(SimulatorSays("stall"));
    ASSERT_TRUE(RunUntil([&] { return Slot().store->GetCount() == 40; }));
    guitest::MessageCatcher answers({wxYES});
    frame->Close();
    // Nulled so TearDown does not destroy the frame a second time.
    frame = nullptr; // it destroys itself
    ASSERT_EQ(answers.Messages().size(), 1u);
    EXPECT_EQ(answers.Messages()[0].text, "Close this session and exit?");
    EXPECT_TRUE(SimulatorSays("stop"));
    RecordingHeader header;
    CSampleStore store;
    ASSERT_EQ(
        recording::OpenRecording("Data/exit.spoR", recording::OpenMode::ReadOnly, header, store),
        recording::OpenResult::Opened);
    ExpectSimulatedSamples(store, 40);
}

TEST_F(FrameDevice, ADayAtFullSpeedArrivesWholeEvenWhenTheWindowStalls) {
    const auto want = testsupport::SimulatedSamples(86400);
    // Two rounds: one without a stall and one with the window's thread held up for 5 s.
    for (const int stallMs : {0, 5000}) {
        SCOPED_TRACE(stallMs);
        const std::string name = "day" + std::to_string(stallMs);
        StartSimulator({"--samples", "86400", "--size-frame", "--fast"});
        NewSession(name);
        ASSERT_TRUE(SimulatorSays("header"));
        if (stallMs > 0) {
            // The window's thread is held up (a slow repaint, a busy desktop) while the device
            // sends the whole day; the receive thread reads on meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        }
        ASSERT_TRUE(RunUntil([&] { return Reviewing(); }, 60000));
        ExpectSimulatedSamples(*Slot().store, 86400);
        const std::string spoR = testutil::ReadBytes("Data/" + name + ".spoR");
        // 664 header bytes plus 2 bytes per sample: 664 + 172800 = 173464.
        ASSERT_EQ(spoR.size(), 664u + 2 * 86400);
        EXPECT_TRUE(spoR.substr(664) == testsupport::SampleBytes(want));
        EXPECT_TRUE(testutil::ReadBytes("Data/" + name + ".csv") == testsupport::CsvText(want));
        // The session is closed and the simulator stopped so the next round starts from no
        // session.
        frame->CloseSlotSession(0);
        simulator.reset();
    }
}

TEST_F(FrameDevice, AHeaderAndThenNothingEndsTheSession) {
    StartSimulator({"--samples", "0"});
    NewSession("empty");
    ASSERT_TRUE(SimulatorSays("header"));
    const auto header = Clock::now();
    // Zero samples after the header end the session as kNoSession, not as a file to review.
    ASSERT_TRUE(RunUntil([&] { return Slot().sessionState == kNoSession; }, 20000))
        << "the view no longer stays on waiting for data";
    EXPECT_LT(Clock::now() - header, std::chrono::seconds(10));
    EXPECT_TRUE(SimulatorSays("stop"));
}

TEST_F(FrameDevice, FewerSamplesThanAnnouncedAreKeptAndToldInTheStatusBox) {
    StartSimulator({"--samples", "120", "--size-frame", "--announce", "600", "--fast"});
    NewSession("short");
    ASSERT_TRUE(RunUntil([&] { return Reviewing(); }));
    ExpectSimulatedSamples(*Slot().store, 120);
    EXPECT_EQ(Slot().display->GetMessages(),
              (std::vector<wxString>{"Received 120 of 200 announced samples.", "Data/short.spoR"}));
}

TEST_F(FrameDevice, AFailedSaveIsOfferedAgainUntilItSucceedsOrIsGivenUp) {
    std::vector<MessageRequest> asked;
    std::function<int(const MessageRequest&)> answer;
    // The hook records each question and answers it with whatever answer holds at that moment.
    SetMessageHook([&](const MessageRequest& request) {
        asked.push_back(request);
        return answer(request);
    });
    const wxString question = "The recording could not be saved:\nData: Not a directory\n\n"
                              "Free some space or correct the folder, then press Yes to save it "
                              "again. No discards the recording.";

    // Yes while the folder is still wrong asks again; Yes once it is mended saves.
    testutil::WriteBytes("Data", "not a folder");
    answer = [&](const MessageRequest&) {
        // Removes the blocking file while the second question is asked, so the Yes given to that
        // question saves.
        if (asked.size() == 2)
            fs::remove("Data");
        return static_cast<int>(wxYES);
    };
    StartSimulator({"--samples", "120", "--size-frame", "--fast"});
    NewSession("night");
    ASSERT_TRUE(RunUntil([&] { return Reviewing(); }));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, question);
    EXPECT_EQ(asked[0].style & wxYES_NO, wxYES_NO);
    EXPECT_EQ(asked[1].text, question);
    ExpectSimulatedSamples(*Slot().store, 120);
    EXPECT_TRUE(fs::exists("Data/night.csv"));
    frame->CloseSlotSession(0);
    simulator.reset();

    // No, confirmed, gives the recording up, and the view says so.
    fs::remove_all("Data");
    testutil::WriteBytes("Data", "not a folder");
    asked.clear();
    answer = [&](const MessageRequest&) {
        // The first question (save again?) gets No and the following confirmation to discard gets
        // Yes.
        return static_cast<int>(asked.size() == 1 ? wxNO : wxYES);
    };
    StartSimulator({"--samples", "120", "--size-frame", "--fast"});
    NewSession("night");
    ASSERT_TRUE(RunUntil([&] { return Slot().sessionState == kNoSession && asked.size() == 2; }));
    EXPECT_EQ(asked[1].text, "Discard the recording of 120 samples?");
    EXPECT_EQ(Slot().display->GetMessages(),
              (std::vector<wxString>{"The recording was not saved.", "Data: Not a directory"}));
    // Cleared because the hook captures asked and answer, which end with this test.
    SetMessageHook({});
}

TEST_F(FrameDevice, ConnectRefusalsAndPortsThatCannotBeOpened) {
    guitest::MessageCatcher messages;
    // No device exists for COM 7, so the connect fails with -1 and one message.
    EXPECT_EQ(frame->ConnectDevice(0, 7, 19200), -1);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Can't open COM 7 ! ");
    EXPECT_EQ(messages.Messages()[0].caption, "Message");
    EXPECT_EQ(Slot().sessionState, kNoSession);

    // The fake device at index 0 shows up as COM 1.
    testsupport::PtyDevice device(DevDir(), 0);
    // Slot 1 does not exist, so the connect returns 0.
    EXPECT_EQ(frame->ConnectDevice(1, 1, 19200), 0) << "there is one view only";
    EXPECT_EQ(frame->ConnectDevice(0, 1, 19200), 1);
    EXPECT_EQ(Slot().sessionState, kDeviceSession);
    EXPECT_EQ(Slot().comNumber, 1);
    // A second connect to a slot whose session runs also returns 0.
    EXPECT_EQ(frame->ConnectDevice(0, 1, 19200), 0) << "a session runs";
    frame->FinishDeviceSession(0);
    EXPECT_EQ(Slot().sessionState, kNoSession) << "nothing received, nothing to reopen";
    // The bytes written to the device when the session is finished.
    EXPECT_EQ(device.Receive(3), (std::vector<uint8_t>{0xF6, 0xF6, 0xF6}));
    EXPECT_FALSE(fs::exists("Data")) << "no recording name: nothing is saved";
}

TEST_F(FrameDevice, WaitingForASilentDeviceRequestsEveryTwoSecondsAndUsesNoCpu) {
    testsupport::PtyDevice device(DevDir(), 0);
    ASSERT_EQ(frame->ConnectDevice(0, 1, 19200), 1);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    std::vector<uint8_t> sent;
    while (sent.size() < 4 && Clock::now() - start < std::chrono::seconds(6)) {
        RunLoop();
        // Takes at most the bytes still missing, so no more than four requests are collected.
        const auto got = device.Receive(4 - sent.size(), 5);
        sent.insert(sent.end(), got.begin(), got.end());
    }
    const auto waited = Clock::now() - start;
    EXPECT_EQ(sent, (std::vector<uint8_t>{0xF5, 0xF5, 0xF5, 0xF5}));
    EXPECT_GE(waited, std::chrono::milliseconds(3900)) << "one request every 2 s";
    // Idle: the receive thread blocks, the timers wake the program every 2 s only; this test's
    // own loop wakes every 20 ms. A spinning thread would take the whole stretch.
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // User plus system CPU time, in milliseconds.
    const auto cpuMs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
               (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    };
    const double wallMs = std::chrono::duration<double, std::milli>(waited).count();
    // CPU use must stay under a quarter of the wall time waited.
    EXPECT_LT(cpuMs(after) - cpuMs(before), 0.25 * wallMs);
    frame->FinishDeviceSession(0);
}

} // namespace
