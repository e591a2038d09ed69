/*
 * Tests program start-up: the frame's id and colour, the language dialog on first start and the
 * stored choice, the portable and installed layouts, a recording named on the command line, and
 * the main-loop exception handler. The StartUpTest fixture copies the shipped language files into
 * a temporary program directory. Each test calls Start, which puts the program name in front of
 * the arguments and runs StartApplication with a layout. Between runs, Reset destroys MainFrame,
 * clears texts and command-line state, and switches GetSettingsFile to another file, which writes
 * Oxalune.ini before its bytes are read. DialogSteps answers or cancels modal dialogs, and
 * MessageCatcher collects message boxes.
 */
#include "../support/recording_files.h"
#include "../support/temp_dir.h"
#include "app/app.h"
#include "app/command_line.h"
#include "dialog_steps.h"
#include "frame/oxalune_frm.h"
#include "gui_test_util.h"
#include "i18n/lng_dialog.h"
#include "i18n/texts.h"
#include "platform/layout.h"
#include "recording/sample_store.h"
#include "settings/ini_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <wx/listbox.h>

using testutil::Listing;
using testutil::ReadBytes;
using testutil::TempDir;
using testutil::Utf16File;
using testutil::WriteBytes;

// The frame is built directly, without start-up. Flush after Destroy lets the pending deletion run
// before the next test.
TEST(Frame, HasWindowIdOneAndGreyBackground) {
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    EXPECT_EQ(frame->GetId(), 1);
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(160, 160, 160));
    frame->Destroy();
    guitest::Flush();
}

namespace {

/// A fresh program directory holding the shipped language files; start-up runs on it.
class StartUpTest : public ::testing::Test {
protected:
    // The languages are copied first so that a first start finds them. The working directory is
    // saved because a portable start changes it to the program directory.
    void SetUp() override {
        testutil::CopyShippedLanguages(m_dir / "Locale");
        m_previous = std::filesystem::current_path();
        Reset();
    }

    // Reset comes before the working directory is restored, so the frame and settings of this test
    // are released first.
    void TearDown() override {
        Reset();
        GetSettingsFile(m_dir / "released.ini");
        std::filesystem::current_path(m_previous);
    }

    /// Closes the frame and forgets what a run left in memory; the settings file is written
    /// back as at exit.
    void Reset() {
        // MainFrame is null when no start happened. Flush completes the deletion before the
        // pointer is cleared.
        if (MainFrame)
            MainFrame->Destroy();
        guitest::Flush();
        MainFrame = nullptr;
        i18n::CurrentTexts().clear();
        app::CommandLineOptions().clear();
        app::CommandLineFile().clear();
        GetSettingsFile(m_dir / "released.ini");
        platform::SetLayout({});
    }

    OxaluneFrm* Start(std::vector<const char*> args) {
        return Start(platform::PortableLayout(m_dir.Path()), std::move(args));
    }
    // The inserted "oxalune" becomes argv[0]. args.data() stays valid because args lives until
    // StartApplication returns.
    OxaluneFrm* Start(const platform::Layout& layout, std::vector<const char*> args) {
        args.insert(args.begin(), "oxalune");
        return StartApplication(layout, static_cast<int>(args.size()), args.data());
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(StartUpTest, FirstStartAsksForTheLanguageBeforeTheFrameAndKeepsTheChoice) {
    bool frameExisted = true;
    // The callback runs while the dialog is modal, so a null MainFrame here shows that the dialog
    // comes before the frame.
    guitest::DialogSteps driver([&](wxDialog& dialog) {
        frameExisted = MainFrame != nullptr;
        auto* list = guitest::Find<wxListBox>(&dialog, "ID_LISTBOX1");
        list->SetSelection(list->FindString("Deutsch.lng"));
        guitest::Click(guitest::Find<wxButton>(&dialog, "ID_BUTTON1"));
    });
    OxaluneFrm* frame = Start({});

    EXPECT_EQ(driver.Titles(), std::vector<wxString>{"Choose Language"});
    EXPECT_FALSE(frameExisted);
    EXPECT_EQ(std::filesystem::current_path(), m_dir.Path());
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "Data"));
    ASSERT_EQ(frame, MainFrame);
    EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetId(), 1);
    EXPECT_EQ(frame->GetTitle(), "Oxalune V0.981");
    EXPECT_EQ(frame->GetMinSize(), wxSize(800, 600));
    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(GetText(10100), u"Neue Sitzung");
    // The settings file exists from the start and is written when released, as at exit.
    EXPECT_EQ(ReadBytes(m_dir / "Oxalune.ini"), std::string("\xFF\xFE", 2));
    Reset();
    const std::string written = Utf16File(u"[General]\r\nlanguage=Deutsch.lng\r\n\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "Oxalune.ini"), written);

    // The second start loads the stored language without asking.
    guitest::DialogSteps unused;
    // With "--sizelimit=none" the 800x600 minimum size is dropped and "  [+]" is added to the
    // title, as the checks below show.
    frame = Start({"--sizelimit=none"});
    EXPECT_TRUE(unused.Titles().empty());
    EXPECT_EQ(GetText(10100), u"Neue Sitzung");
    EXPECT_EQ(frame->GetTitle(), "Oxalune V0.981  [+]");
    EXPECT_EQ(frame->GetMinSize(), wxDefaultSize);
    Reset();
    EXPECT_EQ(ReadBytes(m_dir / "Oxalune.ini"), written);
}

TEST_F(StartUpTest, CancelledFirstStartAsksAgainNextTime) {
    for (int run = 0; run < 2; ++run) {
        // A DialogSteps with no steps cancels each dialog. Cancelling stores an empty language,
        // and an empty value makes the next start ask again.
        guitest::DialogSteps driver; // cancels
        // The upper-case value is not taken: the title and minimum size stay as they are without
        // the option.
        Start({"--sizelimit=NONE"});
        EXPECT_EQ(driver.Titles().size(), 1u);
        EXPECT_EQ(GetText(10100), u"New Session");
        EXPECT_EQ(MainFrame->GetTitle(), "Oxalune V0.981");
        EXPECT_EQ(MainFrame->GetMinSize(), wxSize(800, 600));
        Reset();
        // Written on the first run; the second changes nothing and leaves it alone.
        EXPECT_EQ(ReadBytes(m_dir / "Oxalune.ini"), Utf16File(u"[General]\r\nlanguage=\r\n\r\n"));
    }
}

TEST_F(StartUpTest, MissingLocaleFolderStartsInEnglishWithoutDialog) {
    // Without a Locale folder there is nothing to choose, so English is used and no dialog is
    // shown.
    std::filesystem::remove_all(m_dir / "Locale");
    guitest::DialogSteps driver;
    Start({});
    EXPECT_TRUE(driver.Titles().empty());
    EXPECT_EQ(GetText(10100), u"New Session");
    EXPECT_TRUE(MainFrame->IsShown());
}

TEST_F(StartUpTest, InstalledLayoutKeepsTheUsersFilesInTheirFoldersAndListsBothLanguageFolders) {
    // An installation below prefix "usr" (the shipped languages in usr/share/oxalune/Locale)
    // and a user whose own language file sits in the data home.
    const auto prefix = m_dir / "usr";
    const auto home = m_dir / "home";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "oxalune");
    // Moving the folder leaves the program directory with no Locale of its own.
    std::filesystem::rename(m_dir / "Locale", prefix / "share" / "oxalune" / "Locale");
    const auto userLocale = home / ".local" / "share" / "oxalune" / "Locale";
    std::filesystem::create_directories(userLocale);
    WriteBytes(userLocale / "Mine.lng", Utf16File(u"10100 = My session\r\n"));
    // This listing is compared at the end to show that the run wrote nothing into the installation
    // tree.
    const auto installTree = Listing(prefix);

    platform::UserEnvironment env;
    env.home = home.string();
    const auto layout = platform::InstalledLayout(prefix / "bin", env);
    const auto before = std::filesystem::current_path();
    std::vector<wxString> listed;
    guitest::DialogSteps driver([&](wxDialog& dialog) {
        auto* list = guitest::Find<wxListBox>(&dialog, "ID_LISTBOX1");
        for (const wxString& entry : list->GetStrings())
            listed.push_back(entry);
        list->SetSelection(list->FindString("Mine.lng"));
        guitest::Click(guitest::Find<wxButton>(&dialog, "ID_BUTTON1"));
    });
    Start(layout, {});

    // The user's own language file is listed before the shipped ones.
    EXPECT_EQ(listed, (std::vector<wxString>{"Mine.lng", "Deutsch.lng", "English.lng"}));
    EXPECT_EQ(GetText(10100), u"My session");
    EXPECT_EQ(std::filesystem::current_path(), before) << "the working directory stays";
    EXPECT_FALSE(std::filesystem::exists(home / "Documents")) << "made on first use only";
    Reset();
    EXPECT_EQ(ReadBytes(home / ".config" / "oxalune" / "Oxalune.ini"),
              Utf16File(u"[General]\r\nlanguage=Mine.lng\r\n\r\n"));

    // The next start loads the user's file; a shipped one is found by its listed name too.
    guitest::DialogSteps unused;
    Start(layout, {});
    EXPECT_TRUE(unused.Titles().empty());
    EXPECT_EQ(GetText(10100), u"My session");
    // A bare file name also finds the shipped file in the installation's Locale folder.
    EXPECT_TRUE(LoadLanguage(u"Deutsch.lng"));
    EXPECT_EQ(GetText(10100), u"Neue Sitzung");
    EXPECT_EQ(platform::MakeDataFolder(), home / "Documents" / "Oxalune" / "Data");
    EXPECT_TRUE(std::filesystem::is_directory(home / "Documents" / "Oxalune" / "Data"));
    Reset();
    EXPECT_EQ(Listing(prefix), installTree);
}

TEST_F(StartUpTest, RecordingOnTheCommandLineOpensAsAFileSession) {
    // Named relative to the folder the program was started from, not the program directory.
    std::filesystem::create_directories(m_dir / "elsewhere");
    WriteBytes(m_dir / "elsewhere" / "night.spoR",
               testfiles::MakeRecording(664, 120, testfiles::Pattern(120)));
    // The relative name on the command line is resolved against this directory, not the program
    // directory that a portable start moves to.
    std::filesystem::current_path(m_dir / "elsewhere");
    guitest::DialogSteps cancel;
    guitest::MessageCatcher messages;
    OxaluneFrm* frame = Start({"--sizelimit=none", "night.spoR"});

    EXPECT_TRUE(messages.Messages().empty());
    DeviceSlot& slot = frame->Slot(0);
    EXPECT_EQ(slot.sessionState, kFileSession);
    EXPECT_EQ(slot.store->GetCount(), 120u);
    EXPECT_EQ(slot.fileName, wxString((m_dir / "elsewhere" / "night.spoR").string()));
    EXPECT_EQ(frame->GetTitle(), "Oxalune V0.981  [+]");
}

TEST_F(StartUpTest, InvalidRecordingOnTheCommandLineIsReportedAndTheFrameStaysEmpty) {
    struct Case {
        const char* name;
        std::string bytes; // empty: no such file
        wxString text;
        wxString caption;
    };
    const Case cases[] = {
        {"format.spoR", testfiles::MakeRecording(664, 2, testfiles::Pattern(2), 2, 100),
         "File format error, can not open this file!", "Oxalune"},
        {"broken.spoR", testfiles::MakeRecording(664, 3, testfiles::Pattern(2)),
         "Data file broken.", "Message"},
        {"missing.spoR", "",
         "Can't open this file:\n" + (m_dir / "missing.spoR").string() +
             "\nNo such file or directory",
         "Oxalune"},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty())
            WriteBytes(m_dir / c.name, c.bytes);
        const std::string path = (m_dir / c.name).string();
        guitest::DialogSteps cancel;
        guitest::MessageCatcher messages;
        // The full path is passed without "--sizelimit", so the frame keeps its default size
        // limit.
        OxaluneFrm* frame = Start({path.c_str()});
        ASSERT_EQ(messages.Messages().size(), 1u) << c.name;
        EXPECT_EQ(messages.Messages()[0].text, c.text);
        EXPECT_EQ(messages.Messages()[0].caption, c.caption);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(frame->Slot(0).sessionState, kNoSession);
        EXPECT_TRUE(frame->Slot(0).fileName.empty());
        // Reset inside the loop gives each case a fresh frame and an empty slot.
        Reset();
    }
}

TEST(MainLoopException, AllocationFailureIsToldAndTheProgramGoesOn) {
    guitest::MessageCatcher messages;
    bool goesOn = false;
    try {
        throw std::bad_alloc();
    } catch (...) {
        // The handler runs inside the catch block, so it can inspect and rethrow the current
        // exception. For bad_alloc it shows a message and returns true.
        goesOn = HandleMainLoopException();
    }
    EXPECT_TRUE(goesOn);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Not enough memory for this operation.");
    EXPECT_EQ(messages.Messages()[0].caption, "Oxalune");

    // Anything else is no expected failure and goes on up.
    EXPECT_THROW(
        {
            try {
                throw std::logic_error("bug");
            } catch (...) {
                // Here the handler rethrows the logic_error, and EXPECT_THROW catches it.
                HandleMainLoopException();
            }
        },
        std::logic_error);
}
