#pragma once

#include <functional>
#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxTextCtrl;

/// The "Data Converter": picks a memory-card directory and converts its recordings.
class CDlgConvert : public wxDialog {
public:
    explicit CDlgConvert(wxWindow* parent, wxWindowID id = wxID_ANY);

private:
    void OnBrowse(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxTextCtrl* m_directory = nullptr;
    wxGauge* m_gauge = nullptr;
    wxButton* m_ok = nullptr;
};

/// Shows the converter modally with parent as its parent.
void ShowConvertDialog(wxWindow* parent);

/// Asks the user for a directory: (parent, message, start path) -> chosen path, or empty when
/// cancelled. The converter asks through this, so tests can answer it.
using DirectoryChooser = std::function<wxString(wxWindow*, const wxString&, const wxString&)>;
/// Replaces the directory chooser; an empty function restores the system's.
void SetDirectoryChooser(DirectoryChooser chooser);
