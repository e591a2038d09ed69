/*
 * Shows a modal dialog that asks for a trend window length in hours and minutes, or for all data,
 * and ends with that choice as a number. The caller fills the controls with SetInterval before
 * showing it. The checkbox enables or disables the two fields, and OK checks them and ends with
 * the length in seconds, or with -1 when all data is ticked.
 */
#include "display/display_setup_dlg.h"

#include "i18n/wx_text.h"
#include "ui/dialog_font.h"
#include "ui/fit_controls.h"
#include "ui/int_field.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <climits>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The hour and minute fields are narrow: with the desktop theme's usual side padding their two
// digits would not show, so they keep only a thin margin.
class NarrowEdit : public wxTextCtrl {
public:
    NarrowEdit(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
               const wxString& name)
        : wxTextCtrl(parent, id, "0", pos, size, 0, wxDefaultValidator, name) {
#ifdef __WXGTK3__
        // Applied only on GTK 3, where theme padding is set through CSS.
        GTKApplyCssStyle("* { padding-left: 2px; padding-right: 2px; }");
#endif
    }
};

} // namespace

CDisplaySetupDlg::CDisplaySetupDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    new wxStaticText(this, ID_WXSTATICTIMEINTERVAL, WxText(10119), wxPoint(17, 27), wxDefaultSize,
                     0, "WxStaticTimeInterval");
    m_hours = new NarrowEdit(this, ID_WXEDITHOUR, wxPoint(183, 27), wxSize(26, 19), "WxEditHour");
    m_minutes = new NarrowEdit(this, ID_WXEDITMIN, wxPoint(215, 27), wxSize(28, 19), "WxEditMin");
    new wxButton(this, ID_WXBTNOK, WxText(10004), wxPoint(72, 80), wxSize(75, 25), 0,
                 wxDefaultValidator, "WxBtnOk");
    new wxButton(this, ID_WXBTNCANCEL, WxText(10005), wxPoint(186, 80), wxSize(75, 25), 0,
                 wxDefaultValidator, "WxBtnCancel");
    new wxStaticText(this, ID_WXSTATICTEXT1, ":", wxPoint(210, 27), wxDefaultSize, 0,
                     "WxStaticText1");
    m_allData = new wxCheckBox(this, ID_WXCHECKBOXALLDATA, WxText(10118), wxPoint(258, 27),
                               wxSize(70, 20), 0, wxDefaultValidator, "WxCheckBoxAllData");
    // The font is applied before GrowControlsToFit so controls are sized for the text they will
    // show.
    ApplyDialogFont(*this);
    GrowControlsToFit(this);
    SetSize(355, 172);
    Centre();
    SetEscapeId(ID_WXBTNCANCEL);

    Bind(wxEVT_CLOSE_WINDOW, &CDisplaySetupDlg::OnClose, this);
    Bind(wxEVT_CHECKBOX, &CDisplaySetupDlg::OnAllData, this, ID_WXCHECKBOXALLDATA);
    Bind(wxEVT_BUTTON, &CDisplaySetupDlg::OnCancel, this, ID_WXBTNCANCEL);
    Bind(wxEVT_BUTTON, &CDisplaySetupDlg::OnOk, this, ID_WXBTNOK);
}

void CDisplaySetupDlg::SetInterval(int seconds) {
    if (seconds >= 1) {
        // Seconds below a minute are dropped and whole days wrap: 90061 seconds is 1501 minutes,
        // 61 after the wrap, shown as 1 and 1.
        const int minutes = (seconds / 60) % 1440;
        m_hours->ChangeValue(wxString::Format("%d", minutes / 60));
        m_minutes->ChangeValue(wxString::Format("%d", minutes % 60));
    } else if (seconds == -1) {
        m_allData->SetValue(true);
        m_hours->Disable();
        m_minutes->Disable();
    }
}

void CDisplaySetupDlg::OnAllData(wxCommandEvent&) {
    const bool fields = !m_allData->GetValue();
    m_hours->Enable(fields);
    m_minutes->Enable(fields);
}

void CDisplaySetupDlg::OnOk(wxCommandEvent&) {
    if (m_allData->GetValue()) {
        ::EndDialog(*this, -1);
        return;
    }
    // A length beyond what the program can count in seconds is no valid number either.
    int hours = -1, minutes = -1;
    // The total in minutes must stay at or below this so that multiplying by 60 fits in an int.
    const int limit = INT_MAX / 60;
    if (!ReadIntField(*m_hours, 0, limit / 60, hours)) {
        ShowMessage(WxText(10001), "Message", wxOK | wxCENTRE, this);
        return;
    }
    // Minutes are not capped at 59; their upper bound shrinks with the hours so that hours * 60 +
    // minutes stays within limit. E.g. 0 hours and 90 minutes end with 5400 seconds.
    if (!ReadIntField(*m_minutes, 0, limit - hours * 60, minutes)) {
        ShowMessage(WxText(10002), "Message", wxOK | wxCENTRE, this);
        return;
    }
    ::EndDialog(*this, (hours * 60 + minutes) * 60);
}

// 0 tells the caller nothing changed, the same code as closing the window.
void CDisplaySetupDlg::OnCancel(wxCommandEvent&) {
    ::EndDialog(*this, 0);
}

void CDisplaySetupDlg::OnClose(wxCloseEvent&) {
    ::EndDialog(*this, 0);
}
