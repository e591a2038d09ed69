#pragma once

#include <vector>
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

/// "Analysis Parameters": the desaturation drop and minimum duration, the desaturation criteria
/// level, and the pulse change and minimum duration, exchanged as a list of five integers in
/// that order. Ends with 1 (Ok) or 0 (Cancel).
class CParamSetupDlg : public wxDialog {
public:
    enum {
        ID_WXSTATICSPO2CHANGE = 1001,
        ID_WXSTATICSPO2DURATION = 1002,
        ID_WXSTATICRATECHANGE = 1003,
        ID_WXSTATICPULSEDURATION = 1004,
        ID_SPO2GROUP = 1007,
        ID_PULSEGROUP = 1008,
        ID_WXSTATICREDLINE = 1009,
        ID_WXBTNOK = 1010,
        ID_WXBTNCANCEL = 1011,
        ID_WXEDITSPO2CHANGE = 1012,
        ID_WXEDITSPO2COUNT = 1013,
        ID_WXEDITSPO2RED = 1014,
        ID_WXEDITPULSECHANGE = 1015,
        ID_WXEDITPULSECOUNT = 1016,
    };
    /// Number of parameters.
    static constexpr int kCount = 5;

    CParamSetupDlg(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& title = "Analysis Parameters",
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_DIALOG_STYLE);

    /// Shows the five values (missing ones are left as they are); focus to the first field.
    void SetValues(const std::vector<int>& values);
    /// True when every field holds a whole number from 0 on; otherwise the first bad field gets
    /// the focus with its text selected, and with showMessages the user is told which.
    bool ValidateFields(bool showMessages);
    /// The five values in order; false (and values empty) when a field is not valid.
    bool GetValues(std::vector<int>& values);

private:
    wxStaticText* m_labels[kCount] = {};
    wxTextCtrl* m_fields[kCount] = {};
};
