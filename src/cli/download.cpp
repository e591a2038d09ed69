// oxalune-cli download: a device session without a window. It drives the same session logic
// as the main window, with its own loop in place of the window's timers and events.
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "device/device_session.h"
#include "device/device_texts.h"
#include "i18n/texts.h"
#include "platform/layout.h"
#include "platform/wakeup.h"
#include "recording/recording_file.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "text/utf16.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Filled by CLI11 from the download options. An empty dir means the data folder, and saveTo is
// tried only when saving there fails.
struct DownloadOptions {
    int port = 0;
    std::string name;
    std::string dir; // empty: the data folder
    std::string person;
    bool noSave = false;
    long long baud = 19200;
    std::string saveTo;
};

constexpr int kTextNotSaved = 11040;
constexpr int kTextNameTooLong = 11044;

/// Characters a recording name may not hold.
bool IsValidFileName(const std::string& name) {
    // An empty name passes this test; Run checks for it separately.
    return name.find_first_of("/\"\\*:<|>?") == std::string::npos;
}

/// Where recordings are saved: --dir, else the data folder of the desktop program.
fs::path SaveFolder(const DownloadOptions& o) {
    return o.dir.empty() ? platform::DataFolder() : fs::path(o.dir);
}

/// The session's owner on the command line: timers are deadlines of the loop below, status
/// lines go to stderr, recordings are saved in SaveFolder.
class CommandLineHost : public device::DeviceSessionHost, public PortEventSink {
public:
    // Holds references only, so store, header and options must outlive the host.
    CommandLineHost(CSampleStore& store, RecordingHeader& header, const DownloadOptions& options)
        : m_store(store), m_header(header), m_options(options) {}

    void Attach(device::DeviceSession* session) { m_session = session; }

    // The flag is atomic and the wakeup is signalled, so a call from another thread reaches the
    // loop in Run, which takes the flag with TakeParseWanted.
    void QueueParse() override {
        m_parseWanted = true;
        m_wakeup.Signal();
    }
    void StartTimer(device::DeviceTimer timer) override {
        // Starting a timer that already runs moves its deadline to a full interval from now.
        m_deadlines[timer] = Clock::now() + Interval(timer);
    }
    void StopTimer(device::DeviceTimer timer) override { m_deadlines.erase(timer); }
    void ShowStatusLines(const std::vector<std::u16string>& lines) override {
        // Repeated identical lines are not printed again, and empty lines are skipped.
        if (lines == m_shown)
            return;
        m_shown = lines;
        for (const auto& line : lines) {
            if (!line.empty())
                std::cerr << text::ToUtf8(line) << "\n";
        }
        std::cerr.flush();
    }
    // Emptying m_shown makes the next status lines print even when they match the last ones.
    void ClearStatusLines() override { m_shown.clear(); }
    void ResetView(bool) override { m_shown.clear(); }
    device::SaveOutcome SaveRecording(const CSampleStore& store) override {
        // With --no-save, the empty outcome is returned and nothing is written.
        if (m_options.noSave)
            return {};
        recording::SaveResult saved = Save(store, SaveFolder(m_options));
        // saveTo is tried only when the first save failed with a reason. A failure with an empty
        // error is not retried.
        if (!saved.Saved() && !saved.error.empty() && !m_options.saveTo.empty())
            saved = Save(store, m_options.saveTo);
        if (!saved.Saved())
            return {{}, text::FromUtf8(saved.error)};
        // The saved base path plus ".spoR" goes to stdout, one line per recording.
        std::cout << saved.path.string() << ".spoR" << std::endl;
        ++m_saved;
        return {text::FromUtf8(saved.path.string()), {}};
    }
    void OnWaitError() override {
        // The wait error is only reported; the session is then asked to resume.
        std::cerr << "Error Waiting Event\n";
        if (m_session)
            m_session->ResumeAfterWaitError();
    }

    // The port's deliveries go to the session.
    void OnPortData(int32_t, const uint8_t* data, int32_t count) override {
        if (m_session)
            m_session->TakeBytes(data, count);
    }
    // Without a session, data is never held back.
    bool HasRoom(int32_t) override { return !m_session || m_session->HasRoom(); }
    void OnWaitError(int32_t) override { OnWaitError(); }

    platform::Wakeup& Wakeup() { return m_wakeup; }
    bool TakeParseWanted() { return m_parseWanted.exchange(false); }
    int Saved() const { return m_saved; }

    /// Milliseconds until the next timer is due (-1: none runs).
    int MillisecondsToNextTimer() const {
        if (m_deadlines.empty())
            return -1;
        auto next = Clock::time_point::max();
        for (const auto& [timer, due] : m_deadlines)
            next = std::min(next, due);
        // Rounded up, so a deadline 0.3 ms away gives a 1 ms wait rather than 0. A deadline
        // already past gives 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0));
    }
    /// The timers that are due, each moved on by its interval.
    std::vector<device::DeviceTimer> TakeDueTimers() {
        std::vector<device::DeviceTimer> due;
        const auto now = Clock::now();
        for (auto& [timer, deadline] : m_deadlines) {
            if (deadline <= now) {
                due.push_back(timer);
                // The next deadline counts from now, not from the missed one, so a late loop does
                // not fire a timer several times over.
                deadline = now + Interval(timer);
            }
        }
        return due;
    }

private:
    /// Saves into folder; a failure is told on stderr with its reason.
    recording::SaveResult Save(const CSampleStore& store, const std::string& folder) {
        // A copy is passed, so whatever SaveRecording does to its header leaves m_header as it was
        // for the next save.
        RecordingHeader header = m_header;
        recording::SaveResult saved =
            recording::SaveRecording(store, header, m_options.name, folder);
        if (!saved.Saved() && !saved.error.empty())
            std::cerr << "download: " << text::ToUtf8(GetText(kTextNotSaved)) << " " << saved.error
                      << std::endl;
        return saved;
    }

    static std::chrono::milliseconds Interval(device::DeviceTimer timer) {
        return std::chrono::milliseconds(device::TimerInterval(timer));
    }

    CSampleStore& m_store;
    RecordingHeader& m_header;
    const DownloadOptions& m_options;
    device::DeviceSession* m_session = nullptr;
    platform::Wakeup m_wakeup;
    std::atomic<bool> m_parseWanted{false};
    std::map<device::DeviceTimer, Clock::time_point> m_deadlines;
    std::vector<std::u16string> m_shown;
    int m_saved = 0;
};

// Checks run in order: a name is required unless --no-save, the name's characters, existing files,
// then name length. Only then is the port opened.
int Run(const DownloadOptions& o) {
    if (o.name.empty() && !o.noSave) {
        std::cerr << "download: --name is required unless --no-save is given\n";
        return cli::kExitUsage;
    }
    // This runs with --no-save too, where an empty name passes.
    if (!IsValidFileName(o.name)) {
        std::cerr << "download: file names do not accept any character of the following line:\n"
                     "  *  ?  :  \"  \\  /  <  >  |\n";
        return cli::kExitUsage;
    }
    if (!o.noSave) {
        const fs::path base = SaveFolder(o) / o.name;
        std::error_code ec;
        // Either file existing refuses the name. An error in checking counts as not existing.
        if (fs::exists(base.string() + ".spoR", ec) || fs::exists(base.string() + ".csv", ec)) {
            std::cerr << "download: File already exists, please use another file name.\n";
            return cli::kExitUsage;
        }
    }
    // With --save-to, the name must also fit the fallback folder.
    if (!o.noSave && (!recording::RecordingNameFits(o.name, SaveFolder(o)) ||
                      (!o.saveTo.empty() && !recording::RecordingNameFits(o.name, o.saveTo)))) {
        std::cerr << "download: " << text::ToUtf8(GetText(kTextNameTooLong)) << "\n";
        return cli::kExitUsage;
    }

    CSampleStore store;
    RecordingHeader header;
    PersonTexts person;
    person.name = text::FromUtf8(o.person);
    // The person name is copied into the header before the session starts, so saved recordings
    // carry it.
    CopyPersonData(person, header);
    CommandLineHost host(store, header, o);
    device::DeviceSession session(0, store, host);
    // Attached after construction so the host can pass port data and wait errors on to the
    // session.
    host.Attach(&session);

    // The wakeup is handed to the interrupt scope for the whole session. The loop checks
    // Interrupted after each wait.
    const cli::InterruptScope interrupts(&host.Wakeup());
    // Connect returns 1 on success; any other value means the port could not be opened.
    if (session.Connect(o.port, static_cast<uint32_t>(o.baud), &host) != 1) {
        std::cerr << text::ToUtf8(device::CantOpenComText(o.port)) << "\n";
        return cli::kExitFileError;
    }

    std::string ending;
    while (ending.empty()) {
        // Waits for a signal or the next timer deadline. -1 waits with no deadline.
        platform::WaitForWakeup(host.Wakeup(), host.MillisecondsToNextTimer());
        host.Wakeup().Drain();
        if (cli::Interrupted()) {
            ending = "interrupted";
            break;
        }
        // Parse runs only when queued. A true result ends the download, as full or complete.
        if (host.TakeParseWanted() && session.Parse()) {
            ending = session.IsStoreFull() ? "store full" : "complete";
            break;
        }
        for (const auto timer : host.TakeDueTimers()) {
            if (timer == device::DeviceTimer::kDataTimeout) {
                // This break leaves only the timer loop, and a non-empty ending ends the while.
                // Later due timers are skipped.
                ending = session.HasPortFailed() ? "the port hung up" : "no data for 3 s";
                break;
            }
            if (timer == device::DeviceTimer::kProgress)
                session.OnProgressTimer();
            else
                session.OnRequestTimer();
        }
    }
    // The finish steps run in this order on every ending, including an interrupt.
    session.BeginFinish();
    session.ClosePort();
    session.EndFinish();

    std::cerr << "download: " << ending << "\n";
    for (const auto& notice : session.GetNotices())
        std::cerr << "download: " << text::ToUtf8(notice) << "\n";
    // Unsaved samples take precedence: exit 3 with their count, even if other recordings were
    // saved.
    if (!session.GetUnsaved().empty()) {
        long long samples = 0;
        for (const auto& unsaved : session.GetUnsaved())
            samples += unsaved.store->GetCount();
        std::cerr << "download: " << samples << " samples received were not saved\n";
        return cli::kExitSaveFailed;
    }
    // With --no-save, receiving nothing is still success.
    if (!o.noSave && host.Saved() == 0) {
        std::cerr << "download: no samples received, nothing saved\n";
        return cli::kExitFileError;
    }
    return cli::kExitOk;
}

/// What `oxalune-cli download --help` says of the command.
const char* const kHelp =
    "Download a recording from an oximeter on COM N: request it, show the progress on stderr, end "
    "when it is complete, after 3 s without data or on Ctrl-C (which sends the stop command and "
    "keeps what arrived), save NAME.spoR and NAME.csv in the data folder (or --dir) and print the "
    "path of each recording saved. Exit status: 0 saved, 1 nothing received or the port could not "
    "be opened, 2 usage, 3 a recording arrived but could not be saved.";

const cli::CommandRegistrar kRegistrar([](CLI::App& parent) {
    // Shared by the option bindings and the run lambda, which outlive this factory.
    auto o = std::make_shared<DownloadOptions>();
    CLI::App* sub = parent.add_subcommand("download", kHelp);
    sub->add_option("--port", o->port, "COM number: COM N is /dev/ttyUSB(N-1)")
        ->required()
        ->check(CLI::Range(1, 256));
    sub->add_option("--name", o->name, "recording name: the files are NAME.spoR and NAME.csv");
    sub->add_option("--dir", o->dir,
                    "folder to save in (default: the data folder, as the window program uses)");
    sub->add_option("--person", o->person, "person name kept in the recording");
    sub->add_flag("--no-save", o->noSave, "receive without saving");
    sub->add_option("--baud", o->baud, "line rate of the device model (default 19200)")
        ->check(CLI::Range(300, 4000000));
    sub->add_option("--save-to", o->saveTo,
                    "folder to save in when saving in Data/ fails (exit status 3 when that "
                    "fails too)");
    return cli::Command{sub, [o] { return Run(*o); }};
});

} // namespace
