/*
 * Tests the language dialog LngDialog and the ChooseLanguage flow inside a temporary program
 * directory. The fixture builds a Locale folder, makes the directory the working directory and
 * points the settings file at its Oxalune.ini. Tests either call the dialog's methods and steps
 * directly, or hand a step to a guitest::DialogSteps driver for the dialog that ChooseLanguage
 * shows. A MessageCatcher records any message box. The tests cover layout and translated labels,
 * how the list is filled and selected, OK without a selection, what is stored and loaded, and the
 * case with no language files.
 */
#include "../support/temp_dir.h"
#include "dialog_steps.h"
#include "gui_test_util.h"
#include "i18n/lng_dialog.h"
#include "i18n/texts.h"
#include "i18n/wx_text.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>

using testutil::TempDir;
using testutil::Utf16File;
using testutil::WriteBytes;

namespace {

/// A program directory with a Locale folder holding the shipped languages, a language in a
/// subfolder and one without byte-order mark; it is the working directory and its
/// "Oxalune.ini" the settings file, with the language key stored as start-up leaves it.
class LanguageDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto locale = m_dir / "Locale";
        std::filesystem::create_directories(locale / "sub");
        testutil::CopyShippedLanguages(locale);
        // Nested.lng is written as UTF-16 through Utf16File. Plain.lng is written as plain bytes,
        // which a later test uses to reach the byte-order-mark warning.
        WriteBytes(locale / "sub" / "Nested.lng", Utf16File(u"10100 = nested\r\n"));
        WriteBytes(locale / "Plain.lng", "10100 = plain\r\n");
        // The old working directory is kept so TearDown can restore it. The dialog is filled from
        // the relative "./Locale", so the change is needed.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        Settings(u"");
    }

    void TearDown() override {
        // Switching to another settings file writes back what the last case changed before the
        // working directory is restored.
        GetSettingsFile(m_dir / "released.ini");
        std::filesystem::current_path(m_previous);
        // Emptying the text table keeps texts loaded here from reaching the next test.
        i18n::CurrentTexts().clear();
    }

    /// Starts over with a settings file holding language = value.
    CIniFile& Settings(const std::u16string& value) {
        GetSettingsFile(m_dir / "released.ini"); // writes back what the last case changed
        // An empty value writes "language=", which StoredLanguage reads back as an empty string.
        WriteBytes(m_dir / "Oxalune.ini", Utf16File(u"[General]\r\nlanguage=" + value + u"\r\n"));
        // The returned object lets a case check IsDirty after ChooseLanguage.
        return GetSettingsFile(m_dir / "Oxalune.ini");
    }

    static std::u16string StoredLanguage() {
        std::u16string value;
        // GetSettingsFile() without a path reads the file selected last, which is Oxalune.ini
        // after Settings.
        GetSettingsFile().GetValue(u"General", u"language", value);
        return value;
    }

    /// A dialog step: select the entry (none when empty) and press OK.
    static guitest::DialogSteps::Step ChooseEntry(const wxString& entry) {
        // entry is captured by value because the step runs later, when the dialog shows.
        return [entry](wxDialog& dialog) {
            auto* list = guitest::Find<wxListBox>(&dialog, "ID_LISTBOX1");
            // A failing ASSERT here returns only from the lambda, not from the test.
            ASSERT_NE(list, nullptr);
            // An empty entry gives wxNOT_FOUND, which clears the selection. That is how OK without
            // a selection is reached. The true flag makes FindString case-sensitive.
            list->SetSelection(entry.empty() ? wxNOT_FOUND : list->FindString(entry, true));
            guitest::Click(guitest::Find<wxButton>(&dialog, "ID_BUTTON1"));
        };
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(LanguageDialogTest, LayoutNamesAndTextsFollowTheLanguage) {
    // The loop runs the same checks twice: first with no language loaded (the built-in English),
    // then after loading Deutsch.lng. *language picks the expected labels.
    for (const char16_t* language : {u"", u"Deutsch.lng"}) {
        if (*language) {
            ASSERT_TRUE(LoadLanguage(language));
        }
        LngDialog dialog(nullptr);
        // Client size is fixed at 313x341, and the loop at the end checks that both buttons fit
        // inside it.
        EXPECT_EQ(dialog.GetClientSize(), wxSize(313, 341));
        EXPECT_EQ(dialog.GetTitle(), WxText(10169));

        auto* list = guitest::Find<wxListBox>(&dialog, "ID_LISTBOX1");
        auto* ok = guitest::Find<wxButton>(&dialog, "ID_BUTTON1");
        auto* cancel = guitest::Find<wxButton>(&dialog, "ID_BUTTON2");
        ASSERT_TRUE(list && ok && cancel);
        // The list spans x 24 to 288 and y 16 to 280, so the buttons at y 296 sit below it.
        EXPECT_EQ(list->GetRect(), wxRect(24, 16, 264, 264));
        EXPECT_FALSE(list->HasMultipleSelection());
        EXPECT_EQ(ok->GetPosition(), wxPoint(48, 296));
        EXPECT_EQ(cancel->GetPosition(), wxPoint(176, 296));
        EXPECT_EQ(list->GetId(), LngDialog::ID_LISTBOX1);
        EXPECT_EQ(ok->GetId(), LngDialog::ID_BUTTON1);
        EXPECT_EQ(cancel->GetId(), LngDialog::ID_BUTTON2);
        EXPECT_NE(LngDialog::ID_BUTTON1, LngDialog::ID_BUTTON2);

        EXPECT_EQ(ok->GetLabel(), *language ? "OK" : "Ok");
        EXPECT_EQ(cancel->GetLabel(), *language ? "Abbrechen" : "Cancel");
        EXPECT_EQ(dialog.GetTitle(),
                  *language ? wxString::FromUTF8("Sprache wählen") : wxString("Choose Language"));
        // Labels are not cut, and the buttons stay inside the dialog.
        for (wxButton* button : {ok, cancel}) {
            // A width at least the best size means the label is not cut off.
            EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << button->GetLabel();
            EXPECT_LE(button->GetRect().GetRight(), 313) << button->GetLabel();
            EXPECT_LE(button->GetRect().GetBottom(), 341) << button->GetLabel();
        }
    }
}

TEST_F(LanguageDialogTest, ListsLanguageFilesWithSubfoldersAndSelectsTheFirst) {
    LngDialog dialog(nullptr);
    // FillList returns the entry count. Files in the subfolder appear with a forward-slash
    // relative path and come first in the expected order.
    EXPECT_EQ(dialog.FillList("./Locale"), 4);
    auto* list = guitest::Find<wxListBox>(&dialog, "ID_LISTBOX1");
    const wxArrayString entries = list->GetStrings();
    EXPECT_EQ(std::vector<wxString>(entries.begin(), entries.end()),
              (std::vector<wxString>{"sub/Nested.lng", "Deutsch.lng", "English.lng", "Plain.lng"}));
    EXPECT_EQ(list->GetSelection(), 0);

    dialog.SelectLanguage(u"English.lng");
    EXPECT_EQ(list->GetSelection(), 2);
    // An empty, differently cased or missing name leaves the selection on English, so the match is
    // exact and case-sensitive.
    for (const char16_t* nothingNew : {u"", u"english.lng", u"Missing.lng"}) {
        dialog.SelectLanguage(nothingNew);
        EXPECT_EQ(list->GetSelection(), 2);
    }

    // A missing folder returns 0 and also empties the list that the earlier fill left.
    EXPECT_EQ(dialog.FillList("./NoSuchFolder"), 0);
    EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(LanguageDialogTest, OkWithoutSelectionAsksAndKeepsTheDialogOpen) {
    guitest::MessageCatcher messages;
    LngDialog dialog(nullptr);
    dialog.FillList("./Locale");
    // The dialog is shown modelessly, so IsShown tells whether OK closed it.
    dialog.Show();
    ChooseEntry("")(dialog);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "No language selected, please choose a language.");
    EXPECT_EQ(messages.Messages()[0].caption, "");
    EXPECT_TRUE(dialog.IsShown());
    // ChosenLanguage stays empty until an OK with a selection.
    EXPECT_TRUE(dialog.ChosenLanguage().empty());

    ChooseEntry("Deutsch.lng")(dialog);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog.ChosenLanguage(), u"Deutsch.lng");
}

TEST_F(LanguageDialogTest, ChoosingStoresAndLoadsOnlyANewLanguage) {
    struct Case {
        const char* what;
        std::u16string stored;
        guitest::DialogSteps::Step step; // empty: Cancel
        int result;
        std::u16string storedAfter;
        std::u16string text10100; // GetText(10100) afterwards
        bool dirty;
    };
    // In the subfolder case, GetText(10100) is expected to give this English text after loading,
    // not the "nested" line in the file.
    const std::u16string english = u"New Session";
    const Case cases[] = {
        {"first choice", u"", ChooseEntry("Deutsch.lng"), 1, u"Deutsch.lng", u"Neue Sitzung", true},
        {"another language", u"English.lng", ChooseEntry("Deutsch.lng"), 1, u"Deutsch.lng",
         u"Neue Sitzung", true},
        {"same language", u"Deutsch.lng", ChooseEntry("Deutsch.lng"), 0, u"Deutsch.lng",
         u"unchanged", false},
        {"stored language preselected", u"English.lng",
         [](wxDialog& d) { guitest::Click(guitest::Find<wxButton>(&d, "ID_BUTTON1")); }, 0,
         u"English.lng", u"unchanged", false},
        {"cancel", u"English.lng", {}, 0, u"English.lng", u"unchanged", false},
        {"subfolder", u"", ChooseEntry("sub/Nested.lng"), 1, u"sub/Nested.lng", english, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh settings file holding stored, and from a text table whose
        // only entry is 10100 = "unchanged". A language load therefore shows as a changed text.
        CIniFile& settings = Settings(c.stored);
        i18n::CurrentTexts() = {{10100, u"unchanged"}};
        guitest::MessageCatcher messages;
        guitest::DialogSteps driver(c.step);

        // The result is 1 when a different language was stored and loaded. It is 0 for the same
        // language, for the preselected entry confirmed unchanged, and for Cancel.
        EXPECT_EQ(ChooseLanguage(nullptr), c.result);
        // The table set above has no title text, so the English title is expected, and the dialog
        // shows exactly once.
        EXPECT_EQ(driver.Titles(), std::vector<wxString>{"Choose Language"});
        EXPECT_EQ(StoredLanguage(), c.storedAfter);
        EXPECT_EQ(GetText(10100), c.text10100);
        // The settings are dirty only when a new language was written.
        EXPECT_EQ(settings.IsDirty(), c.dirty);
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST_F(LanguageDialogTest, LanguageFileWithoutByteOrderMarkWarnsAndKeepsEnglish) {
    guitest::MessageCatcher messages;
    guitest::DialogSteps driver(ChooseEntry("Plain.lng"));
    i18n::CurrentTexts()[10100] = u"unchanged";
    // The file without a mark is still stored and the call returns 1, but after the warning 10100
    // reads the built-in "New Session" instead of "unchanged".
    EXPECT_EQ(ChooseLanguage(nullptr), 1);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
              "Language file not saved in Unicode(LE)! Please save it in Unicode(LE).");
    EXPECT_EQ(messages.Messages()[0].style & wxOK, wxOK);
    EXPECT_EQ(GetText(10100), u"New Session");
    EXPECT_EQ(StoredLanguage(), u"Plain.lng");
}

TEST_F(LanguageDialogTest, NothingToOfferWithoutLanguageFiles) {
    guitest::MessageCatcher messages;
    // The driver gets no step. Titles() later confirms it never met a dialog.
    guitest::DialogSteps driver;
    for (const char* remove :
         {"Locale/sub", "Locale/English.lng", "Locale/Deutsch.lng", "Locale/Plain.lng"})
        std::filesystem::remove_all(m_dir / remove);
    // Removing all four language files leaves Locale empty. This call covers an empty folder, and
    // the next, after Locale itself is removed, covers a missing one. Both return -1.
    EXPECT_EQ(ChooseLanguage(nullptr), -1);
    std::filesystem::remove_all(m_dir / "Locale");
    EXPECT_EQ(ChooseLanguage(nullptr), -1);
    EXPECT_TRUE(driver.Titles().empty());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(StoredLanguage(), u"");
    // Neither call touches the stored language or the settings file.
    EXPECT_FALSE(GetSettingsFile().IsDirty());
}
