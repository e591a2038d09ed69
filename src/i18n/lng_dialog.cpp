/*
 * Shows the language dialog and connects it to loading and storing the chosen language.
 * ChooseLanguage builds a LngDialog, fills its list from the layout's language folders, preselects
 * the name stored in the settings file, and on OK with a new name loads it through LoadLanguage
 * and writes it back to the settings. LoadLanguage turns the result of i18n::LoadLanguageFile into
 * a message when the file has no byte-order mark. InitLocalisation hands both functions to the
 * core start-up as callbacks.
 */
#include "i18n/lng_dialog.h"

#include "i18n/language.h"
#include "i18n/wx_text.h"
#include "platform/layout.h"
#include "settings/ini_file.h"
#include "ui/fit_controls.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include <utility>

// These ids are drawn once, when static objects are initialised, so every dialog instance uses the
// same three values.
const long LngDialog::ID_LISTBOX1 = wxWindow::NewControlId();
const long LngDialog::ID_BUTTON1 = wxWindow::NewControlId();
const long LngDialog::ID_BUTTON2 = wxWindow::NewControlId();

LngDialog::LngDialog(wxWindow* parent, wxWindowID id)
    : wxDialog(parent, id, WxText(10169), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "LngDialog") {
    SetClientSize(wxSize(313, 341));
    m_list = new wxListBox(this, ID_LISTBOX1, wxPoint(24, 16), wxSize(264, 264), 0, nullptr,
                           wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX1");
    // The English labels are replaced just below by texts 10004 and 10005.
    m_ok = new wxButton(this, ID_BUTTON1, "Ok", wxPoint(48, 296), wxDefaultSize, 0,
                        wxDefaultValidator, "ID_BUTTON1");
    m_cancel = new wxButton(this, ID_BUTTON2, "Cancel", wxPoint(176, 296), wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON2");
    // A translated label may need more room than "Ok" or "Cancel"; each button gets the
    // default size for its final label, so that no label is cut.
    for (auto [button, textId] : {std::pair{m_ok, 10004}, std::pair{m_cancel, 10005}}) {
        button->SetLabel(WxText(textId));
        button->SetSize(button->GetBestSize());
    }
    // Called only after the final labels and sizes are set, so it works on the room the translated
    // texts need.
    GrowControlsToFit(this);
    Bind(wxEVT_BUTTON, &LngDialog::OnOk, this, ID_BUTTON1);
    Bind(wxEVT_BUTTON, &LngDialog::OnCancel, this, ID_BUTTON2);
    Centre();
}

int LngDialog::FillList(const std::filesystem::path& folder) {
    return FillList(std::vector<std::filesystem::path>{folder});
}

// Clearing first makes a refill replace the old entries, and selecting the first lets OK work
// without a click; three files, for example, give entries 0 to 2, with 0 selected and a result of
// 3.
int LngDialog::FillList(const std::vector<std::filesystem::path>& folders) {
    m_list->Clear();
    for (const std::u16string& name : i18n::ListLanguageFiles(folders))
        m_list->Append(ToWx(name));
    if (m_list->GetCount() > 0)
        m_list->SetSelection(0);
    return static_cast<int>(m_list->GetCount());
}

void LngDialog::SelectLanguage(const std::u16string& name) {
    // An empty name leaves the current selection as it is, which is the first entry after
    // FillList.
    if (name.empty())
        return;
    // The true argument asks for a case-sensitive match; without a match the current selection
    // stays.
    const int index = m_list->FindString(ToWx(name), true);
    if (index != wxNOT_FOUND)
        m_list->SetSelection(index);
}

void LngDialog::OnOk(wxCommandEvent&) {
    const int selection = m_list->GetSelection();
    // With nothing selected, OK shows text 10170 and keeps the dialog open.
    if (selection == wxNOT_FOUND) {
        ShowMessage(WxText(10170), wxString(), wxOK | wxCENTRE, this);
        return;
    }
    // The name is stored before the dialog ends, so ChosenLanguage holds it once ShowModalDialog
    // returns.
    m_chosen = FromWx(m_list->GetString(static_cast<unsigned>(selection)));
    ::EndDialog(*this, wxID_OK);
}

void LngDialog::OnCancel(wxCommandEvent&) {
    ::EndDialog(*this, wxID_CANCEL);
}

bool LoadLanguage(const std::u16string& name) {
    // A file without the byte-order mark still returns true after the user is told, since the
    // defaults stay in force.
    switch (i18n::LoadLanguageFile(name)) {
    case i18n::LanguageLoad::CannotOpen:
        return false;
    case i18n::LanguageLoad::NotUnicode:
        ShowMessage(WxText(10000), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return true;
    case i18n::LanguageLoad::Loaded:
        break;
    }
    return true;
}

int ChooseLanguage(wxWindow* parent) {
    LngDialog dialog(parent);
    // Returns -1 before the dialog is ever shown when no file is listed.
    if (dialog.FillList(platform::CurrentLayout().languageFolders) == 0)
        return -1;

    CIniFile& settings = GetSettingsFile();
    std::u16string stored;
    settings.GetValue(i18n::kLanguageSection, i18n::kLanguageKey, stored);
    dialog.SelectLanguage(stored);

    if (ShowModalDialog(dialog) != wxID_OK)
        return 0;
    const std::u16string& chosen = dialog.ChosenLanguage();
    // Cancel, an empty name, or the name already stored all give 0, so an unchanged choice is not
    // reloaded.
    if (chosen.empty() || chosen == stored)
        return 0;
    LoadLanguage(chosen);
    // The false argument makes this first attempt fail when the key is absent, and only then does
    // the fallback add the section and the key.
    if (!settings.SetValue(i18n::kLanguageSection, i18n::kLanguageKey, chosen, false)) {
        // Start-up always leaves the key in place; should a settings file lack it, the choice
        // is still kept rather than lost.
        settings.AddSection(i18n::kLanguageSection);
        settings.SetValue(i18n::kLanguageSection, i18n::kLanguageKey, chosen, true);
    }
    return 1;
}

// Adapts the window layer to i18n::LocalisationUi: the loader drops LoadLanguage's result, and the
// chooser passes no parent and ignores its result.
void InitLocalisation() {
    i18n::InitLocalisation(
        GetSettingsFile(),
        {[](const std::u16string& name) { LoadLanguage(name); }, [] { ChooseLanguage(nullptr); }});
}
