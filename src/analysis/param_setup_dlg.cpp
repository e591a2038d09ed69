/*
 * Lays out the analysis parameter dialog from a table of five label and field rows, in the order
 * of the value list, and hands ValidateFields, with messages shown, to the Ok handling.
 */
#include "analysis/param_setup_dlg.h"

#include "i18n/wx_text.h"
#include "ui/dialog_font.h"
#include "ui/fit_controls.h"
#include "ui/int_field.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <climits>
#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

struct Row {
    int fieldId;
    const char* fieldName;
    int labelId;
    const char* labelName;
    int text;
    int y;
    const char* initial;
};

// Row order is the value order of SetValues and GetValues; text is the id given to WxText, y the
// row's pixel top and initial the value shown at first; both duration rows share label text 10132.
const Row kRows[CParamSetupDlg::kCount] = {
    {CParamSetupDlg::ID_WXEDITSPO2CHANGE, "WxEditSpo2Change", CParamSetupDlg::ID_WXSTATICSPO2CHANGE,
     "WxStaticSpo2Change", 10134, 40, "4"},
    {CParamSetupDlg::ID_WXEDITSPO2COUNT, "WxEditSpo2Count", CParamSetupDlg::ID_WXSTATICSPO2DURATION,
     "WxStaticSpo2Duration", 10132, 75, "10"},
    {CParamSetupDlg::ID_WXEDITSPO2RED, "WxEditSpo2Red", CParamSetupDlg::ID_WXSTATICREDLINE,
     "WxStaticRedLine", 10131, 110, "88"},
    {CParamSetupDlg::ID_WXEDITPULSECHANGE, "WxEditPulseChange",
     CParamSetupDlg::ID_WXSTATICRATECHANGE, "WxStaticRateChange", 10133, 190, "6"},
    {CParamSetupDlg::ID_WXEDITPULSECOUNT, "WxEditPulseCount",
     CParamSetupDlg::ID_WXSTATICPULSEDURATION, "WxStaticPulseDuration", 10132, 225, "8"},
};

} // namespace

CParamSetupDlg::CParamSetupDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    // Every control is created with this dialog as its parent, which under wxWidgets owns and
    // destroys it.
    new wxStaticBox(this, ID_SPO2GROUP, WxText(10136), wxPoint(12, 10), wxSize(300, 135), 0,
                    "groupBox");
    new wxStaticBox(this, ID_PULSEGROUP, WxText(10135), wxPoint(12, 160), wxSize(300, 100), 0,
                    "groupBox");
    for (int i = 0; i < kCount; ++i) {
        const Row& row = kRows[i];
        m_labels[i] = new wxStaticText(this, row.labelId, WxText(row.text), wxPoint(20, row.y),
                                       wxDefaultSize, 0, row.labelName);
        m_fields[i] = new wxTextCtrl(this, row.fieldId, row.initial, wxPoint(220, row.y),
                                     wxSize(60, 20), wxTE_RIGHT, wxDefaultValidator, row.fieldName);
    }
    new wxButton(this, ID_WXBTNOK, WxText(10004), wxPoint(340, 40), wxSize(75, 25), 0,
                 wxDefaultValidator, "WxBtnOk");
    new wxButton(this, ID_WXBTNCANCEL, WxText(10005), wxPoint(340, 90), wxSize(75, 25), 0,
                 wxDefaultValidator, "WxBtnCancel");
    ApplyDialogFont(*this);
    GrowControlsToFit(this);
    SetSize(8, 8, 450, 310);
    Centre();
    SetEscapeId(ID_WXBTNCANCEL);

    // Ok runs the check with messages shown, so the user is told which field is wrong.
    BindOkCancel(*this, ID_WXBTNOK, ID_WXBTNCANCEL, [this] { return ValidateFields(true); });
}

void CParamSetupDlg::SetValues(const std::vector<int>& values) {
    for (int i = 0; i < kCount && i < static_cast<int>(values.size()); ++i)
        m_fields[i]->ChangeValue(wxString::Format("%d", values[i]));
    m_fields[0]->SetFocus();
}

bool CParamSetupDlg::ValidateFields(bool showMessages) {
    for (int i = 0; i < kCount; ++i) {
        int value = 0;
        // Only whole numbers from 0 to INT_MAX pass; the loop stops at the first field that does
        // not.
        if (ReadIntField(*m_fields[i], 0, INT_MAX, value))
            continue;
        if (showMessages) {
            ShowMessage(WxText(10013) + " \"" + m_labels[i]->GetLabel() + "\"" + WxText(10014) +
                            " ! ",
                        WxText(10016), wxOK | wxICON_ERROR | wxCENTRE, this);
        }
        // The bad field is selected even without messages, so a failed GetValues also moves the
        // focus there.
        SelectForRetyping(*m_fields[i]);
        return false;
    }
    return true;
}

bool CParamSetupDlg::GetValues(std::vector<int>& values) {
    // Emptied first, so that a failure leaves values empty.
    values.clear();
    if (!ValidateFields(false))
        return false;
    for (auto* field : m_fields) {
        int value = 0;
        ReadIntField(*field, 0, INT_MAX, value); // every field passed just above
        values.push_back(value);
    }
    return true;
}
