#include "../support/temp_dir.h"
#include "app/app.h"
#include "app/command_line.h"
#include "dialog_steps.h"
#include "frame/oxalune_frm.h"
#include "gui_test_util.h"
#include "i18n/texts.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <wx/listbox.h>

using testutil::ReadBytes;
using testutil::TempDir;
using testutil::Utf16File;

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
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "Locale");
        for (const char* file : {"English.lng", "Deutsch.lng"})
            std::filesystem::copy_file(std::filesystem::path(OXALUNE_LOCALE_DIR) / file,
                                       m_dir / "Locale" / file);
        m_previous = std::filesystem::current_path();
        Reset();
    }

    void TearDown() override {
        Reset();
        GetSettingsFile(m_dir / "released.ini");
        std::filesystem::current_path(m_previous);
    }

    /// Closes the frame and forgets what a run left in memory; the settings file is written
    /// back as at exit.
    void Reset() {
        if (MainFrame)
            MainFrame->Destroy();
        guitest::Flush();
        MainFrame = nullptr;
        i18n::CurrentTexts().clear();
        app::CommandLineOptions().clear();
        GetSettingsFile(m_dir / "released.ini");
    }

    OxaluneFrm* Start(std::vector<const char*> args) {
        args.insert(args.begin(), "oxalune");
        return StartApplication(m_dir.Path().string(), static_cast<int>(args.size()), args.data());
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(StartUpTest, FirstStartAsksForTheLanguageBeforeTheFrameAndKeepsTheChoice) {
    bool frameExisted = true;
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
        guitest::DialogSteps driver; // cancels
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
    std::filesystem::remove_all(m_dir / "Locale");
    guitest::DialogSteps driver;
    Start({});
    EXPECT_TRUE(driver.Titles().empty());
    EXPECT_EQ(GetText(10100), u"New Session");
    EXPECT_TRUE(MainFrame->IsShown());
}

TEST(MainLoopException, AllocationFailureIsToldAndTheProgramGoesOn) {
    guitest::MessageCatcher messages;
    bool goesOn = false;
    try {
        throw std::bad_alloc();
    } catch (...) {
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
                HandleMainLoopException();
            }
        },
        std::logic_error);
}
