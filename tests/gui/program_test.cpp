// Runs the real program, as a user starts it, from a copy in a fresh program directory: its
// windows are found by title on the X display and closed through the window manager's close
// request, as a click on the close box does.

#include "../support/recording_files.h"
#include "../support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using testutil::Listing;
using testutil::ReadBytes;
using testutil::TempDir;
using testutil::Utf16File;
using testutil::WriteBytes;

namespace {

constexpr auto kPatience = std::chrono::seconds(30);

/// Polls condition until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

/// A second connection to the test display. Windows of another process may vanish at any
/// moment, so X errors are ignored while it works (the toolkit's handler is put back after).
class XWatcher {
public:
    XWatcher() : m_display(XOpenDisplay(nullptr)) {}
    ~XWatcher() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    bool Connected() const { return m_display != nullptr; }

    /// The mapped top-level window with that title (UTF-8), or 0.
    Window Find(const std::string& title) {
        const auto previous = XSetErrorHandler(IgnoreXError);
        Window found = 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children,
                       &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(m_display, children[i], &attributes) &&
                    attributes.map_state == IsViewable && Title(children[i]) == title)
                    found = children[i];
            }
            XFree(children);
        }
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return found;
    }

    /// Asks the window to close, as the window manager does for a click on its close box.
    void Close(Window window) {
        const auto previous = XSetErrorHandler(IgnoreXError);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
        XSetErrorHandler(previous);
    }

    /// Gives the window the keyboard focus and presses Return, as a user answering a message
    /// box with its default button does.
    void PressReturn(Window window) {
        const auto previous = XSetErrorHandler(IgnoreXError);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        const KeyCode code = XKeysymToKeycode(m_display, XK_Return);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
        XSetErrorHandler(previous);
    }

private:
    std::string Title(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0,
                               1024, False, XInternAtom(m_display, "UTF8_STRING", False), &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        return title;
    }

    Display* m_display;
};

/// Changes to the environment of a started program: NAME=VALUE sets, a bare NAME removes.
using EnvironmentChanges = std::vector<std::string>;

/// This process's environment with changes applied.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; }),
                  env.end());
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

/// The program started from a working directory; killed if a test leaves it running.
class Program {
public:
    Program(const std::filesystem::path& executable, const std::filesystem::path& workingDir,
            std::vector<std::string> args, const EnvironmentChanges& changes = {},
            bool quiet = false) {
        std::vector<std::string> all{executable.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = ChangedEnvironment(changes);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = workingDir.string();
        m_pid = fork();
        if (m_pid == 0) {
            if (quiet)
                dup2(open("/dev/null", O_WRONLY), 1);
            if (chdir(dir.c_str()) == 0)
                execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Program() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Waits for the program to end; its exit status, or -1 when it did not end normally.
    int Wait() {
        int status = 0;
        const bool ended = WaitUntil([&] {
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            return done == m_pid;
        });
        if (!ended)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
};

/// A program directory with a copy of the program and its language files, and another,
/// empty folder to start it from.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "program");
        std::filesystem::create_directories(m_dir / "elsewhere");
        std::filesystem::copy_file(OXALUNE_APP, Executable());
        std::filesystem::copy(OXALUNE_LOCALE_DIR, m_dir / "program" / "Locale",
                              std::filesystem::copy_options::recursive);
        ASSERT_TRUE(m_x.Connected());
    }

    std::filesystem::path Executable() const { return m_dir / "program" / "oxalune"; }
    std::filesystem::path Settings() const { return m_dir / "program" / "Oxalune.ini"; }

    TempDir m_dir;
    XWatcher m_x;
};

} // namespace

TEST_F(ProgramTest, FirstStartFromAnotherFolderKeepsEverythingNextToTheProgram) {
    Program program(Executable(), m_dir / "elsewhere", {});
    Window dialog = 0;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = m_x.Find("Choose Language")) != 0; }));
    EXPECT_EQ(m_x.Find("Oxalune V0.981"), 0u) << "the language is asked before the frame";
    EXPECT_EQ(ReadBytes(Settings()), std::string("\xFF\xFE", 2));

    m_x.Close(dialog);
    Window frame = 0;
    ASSERT_TRUE(WaitUntil([&] { return (frame = m_x.Find("Oxalune V0.981")) != 0; }));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "program" / "Data"));

    m_x.Close(frame);
    EXPECT_EQ(program.Wait(), 0);
    // Written at exit: the section start-up added, with the language still to be chosen.
    EXPECT_EQ(ReadBytes(Settings()), Utf16File(u"[General]\r\nlanguage=\r\n\r\n"));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "elsewhere"));
}

TEST_F(ProgramTest, StoredLanguageStartsWithoutDialogAndLeavesTheFileAlone) {
    const std::string stored = Utf16File(u"\r\n[General]\r\nlanguage=Deutsch.lng\r\n\r\n");
    WriteBytes(Settings(), stored);
    Program program(Executable(), m_dir / "elsewhere", {"--sizelimit=none"});
    Window frame = 0;
    ASSERT_TRUE(WaitUntil([&] { return (frame = m_x.Find("Oxalune V0.981  [+]")) != 0; }));
    EXPECT_EQ(m_x.Find("Choose Language"), 0u);
    EXPECT_EQ(m_x.Find("Sprache w\xC3\xA4hlen"), 0u);

    m_x.Close(frame);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(ReadBytes(Settings()), stored);
}

namespace {

/// The build installed below a temporary root with prefix /usr, as `make install DESTDIR=...`
/// leaves it, and a user whose home is a fresh folder holding a recording.
class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_x.Connected());
        Program install(OXALUNE_CMAKE, m_dir.Path(),
                        {"--install", OXALUNE_BUILD_DIR, "--prefix", "/usr"},
                        {"DESTDIR=" + Root().string()}, true);
        ASSERT_EQ(install.Wait(), 0);
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(m_dir / "elsewhere");
        WriteBytes(Home() / "night.spoR",
                   testfiles::MakeRecording(664, 600, testfiles::Pattern(600)));
    }

    std::filesystem::path Root() const { return m_dir / "root"; }
    std::filesystem::path Home() const { return m_dir / "home"; }
    std::filesystem::path Settings() const {
        return Home() / ".config" / "oxalune" / "Oxalune.ini";
    }
    /// The installed program started from another folder, with the recording (named relative
    /// to that folder) on its command line.
    std::unique_ptr<Program> StartWithRecording() {
        return std::make_unique<Program>(Root() / "usr" / "bin" / "oxalune", m_dir / "elsewhere",
                                         std::vector<std::string>{"../home/night.spoR"},
                                         EnvironmentChanges{"HOME=" + Home().string(),
                                                            "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                            "XDG_DOCUMENTS_DIR"});
    }
    /// Closes the main window, which asks first since a file session is open: waits for the
    /// question captioned caption (the proof that the session is open) and answers Yes.
    void CloseFrameAnsweringYes(const std::string& caption) {
        Window frame = 0;
        ASSERT_TRUE(WaitUntil([&] { return (frame = m_x.Find("Oxalune V0.981")) != 0; }));
        m_x.Close(frame);
        Window question = 0;
        ASSERT_TRUE(WaitUntil([&] { return (question = m_x.Find(caption)) != 0; })) << caption;
        ASSERT_TRUE(WaitUntil([&] {
            m_x.PressReturn(question);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return m_x.Find(caption) == 0;
        }));
    }

    TempDir m_dir;
    XWatcher m_x;
};

} // namespace

TEST_F(InstalledProgramTest, KeepsTheUsersFilesInTheirFoldersAndOpensTheRecordingGiven) {
    const auto installTree = Listing(Root());
    const std::string recording = ReadBytes(Home() / "night.spoR");
    {
        auto program = StartWithRecording();
        Window dialog = 0;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = m_x.Find("Choose Language")) != 0; }));
        EXPECT_EQ(ReadBytes(Settings()), std::string("\xFF\xFE", 2));
        m_x.Close(dialog);
        CloseFrameAnsweringYes("Exit confirm.");
        EXPECT_EQ(program->Wait(), 0);
    }
    EXPECT_EQ(ReadBytes(Settings()), Utf16File(u"[General]\r\nlanguage=\r\n\r\n"));
    EXPECT_EQ(Listing(Root()), installTree) << "nothing is written into the installation";
    EXPECT_EQ(ReadBytes(Home() / "night.spoR"), recording);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "elsewhere"));
    EXPECT_FALSE(std::filesystem::exists(Home() / "Documents")) << "made on first use only";

    // Language files come from the user's folder and from the installation.
    const auto userLocale = Home() / ".local" / "share" / "oxalune" / "Locale";
    std::filesystem::create_directories(userLocale);
    WriteBytes(userLocale / "Mine.lng", Utf16File(u"10039 = Mine exit\r\n"));
    for (auto [language, caption] : {std::pair{"Mine.lng", "Mine exit"},
                                     std::pair{"Deutsch.lng", "Beenden best\xC3\xA4tigen."}}) {
        const std::string stored =
            Utf16File(u"[General]\r\nlanguage=" + text::FromUtf8(language) + u"\r\n\r\n");
        WriteBytes(Settings(), stored);
        auto program = StartWithRecording();
        CloseFrameAnsweringYes(caption);
        EXPECT_EQ(program->Wait(), 0);
        EXPECT_EQ(ReadBytes(Settings()), stored);
    }
    EXPECT_EQ(Listing(Root()), installTree);
}
