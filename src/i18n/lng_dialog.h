#pragma once

#include <filesystem>
#include <string>
#include <vector>
#include <wx/dialog.h>

class wxButton;
class wxListBox;

/// The language dialog: a list of the language files and OK / Cancel.
class LngDialog : public wxDialog {
public:
    explicit LngDialog(wxWindow* parent, wxWindowID id = wxID_ANY);

    /// Fills the list with the "*.lng" files below folder (relative paths) and selects the
    /// first; returns the number of entries (0 when the folder is missing).
    int FillList(const std::filesystem::path& folder);
    /// Fills the list with the "*.lng" files below each folder in turn, each name once, and
    /// selects the first; returns the number of entries.
    int FillList(const std::vector<std::filesystem::path>& folders);
    /// Selects the first entry whose text equals name exactly; an empty name changes nothing.
    void SelectLanguage(const std::u16string& name);
    /// The entry chosen with OK; empty until OK succeeded.
    const std::u16string& ChosenLanguage() const { return m_chosen; }

    /// Control ids, taken from the toolkit's id generator at program start.
    static const long ID_LISTBOX1;
    static const long ID_BUTTON1;
    static const long ID_BUTTON2;

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxListBox* m_list = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    std::u16string m_chosen;
};

/// Loads a language file into the current texts; when it lacks the Unicode byte-order mark the
/// user is told (text 10000) and the English texts stay. False only when it cannot be opened.
bool LoadLanguage(const std::u16string& name);

/// Offers the language dialog. Returns 1 when another language was chosen, loaded and stored
/// in the settings file, 0 when nothing changed, -1 when there is no language file to offer.
int ChooseLanguage(wxWindow* parent);

/// Localisation start-up on the settings file: loads the stored language, or, when none is
/// stored, asks for one with the language dialog (no parent window).
void InitLocalisation();
