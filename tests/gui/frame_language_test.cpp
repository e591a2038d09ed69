// "Choose Language" in the frame's pop-up menu, picked in the real GTK menu.
#include "../support/temp_dir.h"
#include "dialog_steps.h"
#include "frame/oxalune_frm.h"
#include "gtk_driver.h"
#include "gui_test_util.h"
#include "i18n/lng_dialog.h"
#include "i18n/texts.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

using testutil::TempDir;

namespace {

/// A program directory with the shipped languages, working directory of the test, whose
/// settings file holds language=Deutsch.lng, loaded: a user left in German at the first start.
class FrameLanguage : public ::testing::Test {
protected:
    // The order matters. The languages are copied into m_dir/Locale and the working directory is
    // switched so relative paths resolve there. The settings file is written in UTF-16 with CRLF
    // line ends, made current, and then German is loaded.
    void SetUp() override {
        testutil::CopyShippedLanguages(m_dir / "Locale");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        testutil::WriteBytes(m_dir / "Oxalune.ini",
                             testutil::Utf16File(u"[General]\r\nlanguage=Deutsch.lng\r\n\r\n"));
        GetSettingsFile(m_dir / "Oxalune.ini");
        ASSERT_TRUE(LoadLanguage(u"Deutsch.lng"));
    }
    void TearDown() override {
        // Switching the settings file to another one lets go of Oxalune.ini. The test uses the
        // same call to get the choice onto disk before reading it.
        GetSettingsFile(m_dir / "released.ini");
        std::filesystem::current_path(m_previous);
        // The texts are cleared so that German does not carry over into later tests.
        i18n::CurrentTexts().clear();
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(FrameLanguage, ChooseLanguageInTheMenuSwitchesTheFrameAndStoresTheChoice) {
    auto* frame = new OxaluneFrm(nullptr, 1, "Oxalune");
    frame->Show();
    guitest::Flush();
    auto* newSession = guitest::Find<wxWindow>(frame, "WxBitmapButton5");
    auto* status = guitest::Find<wxStaticText>(frame, "WxStaticText1");
    ASSERT_TRUE(newSession && status);
    // The German tooltip shows the frame was built with the loaded texts.
    EXPECT_EQ(newSession->GetToolTipText(), "Neue Sitzung");

    wxWindow* dialogParent = nullptr;
    wxString preselected;
    // The steps answer the language dialog when it shows. They record its parent and preselection,
    // select English.lng and press ID_BUTTON1.
    guitest::DialogSteps steps([&](wxDialog& dialog) {
        dialogParent = dialog.GetParent();
        auto* list = guitest::Find<wxListBox>(&dialog, "ID_LISTBOX1");
        preselected = list->GetStringSelection();
        list->SetSelection(list->FindString("English.lng", true));
        guitest::Click(guitest::Find<wxButton>(&dialog, "ID_BUTTON1"));
    });
    guitest::MenuPick pick;
    // The item is looked up by its German label, since German is loaded.
    guitest::PickWhenShown("Sprache wählen", &pick);
    guitest::Click(guitest::Find<wxWindow>(frame, "WxBitmapButtonMenu"));
    guitest::Flush();

    ASSERT_TRUE(pick.sensitive);
    // Exactly one dialog was shown, titled in German.
    ASSERT_EQ(steps.Titles(), std::vector<wxString>{wxString::FromUTF8("Sprache wählen")});
    EXPECT_EQ(dialogParent, frame);
    EXPECT_EQ(preselected, "Deutsch.lng");
    // The frame's texts follow at once.
    EXPECT_EQ(newSession->GetToolTipText(), "New Session");
    EXPECT_EQ(guitest::Find<wxWindow>(frame, "WxBitmapButtonMenu")->GetToolTipText(), "Menu");
    EXPECT_EQ(status->GetLabel().Strip(wxString::both), "Not Active.");
    // The choice is kept for the next start.
    GetSettingsFile(m_dir / "released.ini");
    // The needle's first two bytes, its byte-order mark, are dropped so that it can match inside
    // the file.
    EXPECT_NE(testutil::ReadBytes(m_dir / "Oxalune.ini")
                  .find(testutil::Utf16File(u"language=English.lng").substr(2)),
              std::string::npos);
    frame->Destroy();
    guitest::Flush();
}
