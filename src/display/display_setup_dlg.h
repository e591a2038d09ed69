#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

/// "Display Setup": the length of the trend window in hours and minutes, or all data. Ends
/// with the length in seconds, -1 for all data, or 0 for cancel.
class CDisplaySetupDlg : public wxDialog {
public:
    enum {
        ID_WXSTATICTIMEINTERVAL = 1001,
        ID_WXEDITHOUR = 1003,
        ID_WXEDITMIN = 1004,
        ID_WXBTNOK = 1005,
        ID_WXBTNCANCEL = 1006,
        ID_WXSTATICTEXT1 = 1007,
        ID_WXCHECKBOXALLDATA = 1008,
    };

    CDisplaySetupDlg(wxWindow* parent, wxWindowID id = 1, const wxString& title = "Display Setup",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);

    /// Shows a window length: seconds from 1 on as hours and minutes (seconds dropped, a day or
    /// more wraps), -1 as all data; other values leave the controls as they are.
    void SetInterval(int seconds);

private:
    void OnAllData(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxCheckBox* m_allData = nullptr;
    wxTextCtrl* m_hours = nullptr;
    wxTextCtrl* m_minutes = nullptr;
};
