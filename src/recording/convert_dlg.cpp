/*
 * Builds the converter dialog with controls at fixed positions and lets the user pick a directory
 * through a replaceable chooser. On OK it runs the conversion synchronously and feeds its
 * percentage progress to the gauge. The OK button stays disabled until a browse returns a
 * non-empty path, but the edit box can still be typed into, and OnOk uses whatever text it holds.
 * The outcome is reported in a message box, and the dialog then ends, except when no patient file
 * is found. Chooser() keeps the function in a function-local static; when that function is empty,
 * ChooseDirectory falls back to a wxDirDialog.
 */
#include "recording/convert_dlg.h"

#include "i18n/wx_text.h"
#include "recording/converter.h"
#include "ui/fit_controls.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The function-local static is created on first use, so SetDirectoryChooser works even before any
// dialog exists.
DirectoryChooser& Chooser() {
    static DirectoryChooser chooser;
    return chooser;
}

wxString ChooseDirectory(wxWindow* parent, const wxString& message, const wxString& start) {
    if (Chooser())
        return Chooser()(parent, message, start);
    wxDirDialog dialog(parent, message, start);
    // Cancel, or any result other than OK, gives an empty string, which OnBrowse treats as no
    // choice.
    return ShowModalDialog(dialog) == wxID_OK ? dialog.GetPath() : wxString();
}

} // namespace

void SetDirectoryChooser(DirectoryChooser chooser) {
    // Passing an empty function brings back the wxDirDialog path, because ChooseDirectory tests
    // the stored function for emptiness.
    Chooser() = std::move(chooser);
}

CDlgConvert::CDlgConvert(wxWindow* parent, wxWindowID id)
    : wxDialog(parent, id, WxText(10174), wxDefaultPosition, wxSize(368, 165),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    // GTK's label font is larger than the designer's 144 x 14; the label takes its natural size.
    new wxStaticText(this, wxID_ANY, WxText(10175), wxPoint(24, 16), wxDefaultSize, 0,
                     "WxStaticDirectory");
    m_directory = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(24, 48), wxSize(288, 22), 0,
                                 wxDefaultValidator, "WxEditDirectory");
    // Exact fit: GTK's button padding would leave no room for the text in 32 x 24.
    auto* browse = new wxButton(this, wxID_ANY, "...", wxPoint(320, 48), wxSize(32, 24),
                                wxBU_EXACTFIT, wxDefaultValidator, "WxBtnDirectory");
    browse->SetToolTip(WxText(10176));
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxPoint(40, 88), wxSize(288, 16), wxGA_HORIZONTAL,
                          wxDefaultValidator, "WxGauge");
    m_ok = new wxButton(this, wxID_OK, WxText(10004), wxPoint(80, 128), wxDefaultSize, 0,
                        wxDefaultValidator, "WxBtnOk");
    // OK stays disabled until OnBrowse has put a chosen path into the edit box.
    m_ok->Disable();
    auto* cancel = new wxButton(this, wxID_CANCEL, WxText(10005), wxPoint(192, 128), wxDefaultSize,
                                0, wxDefaultValidator, "WxBtnCancel");

    GrowControlsToFit(this);
    browse->Bind(wxEVT_BUTTON, &CDlgConvert::OnBrowse, this);
    m_ok->Bind(wxEVT_BUTTON, &CDlgConvert::OnOk, this);
    cancel->Bind(wxEVT_BUTTON, &CDlgConvert::OnCancel, this);
    Centre();
}

void CDlgConvert::OnBrowse(wxCommandEvent&) {
    // The current text serves as the start folder, so a second browse opens where the last one
    // ended.
    const wxString path = ChooseDirectory(this, WxText(10176), m_directory->GetValue());
    if (path.empty())
        return;
    m_directory->SetValue(path);
    m_ok->Enable();
}

void CDlgConvert::OnOk(wxCommandEvent&) {
    // The conversion runs on the UI thread, and no events are handled until it returns; Update
    // repaints the gauge immediately so progress shows during the run.
    const auto summary = convert::ConvertDirectory(
        std::filesystem::path(m_directory->GetValue().utf8_string()), [this](int percent) {
            m_gauge->SetValue(percent);
            m_gauge->Update();
        });
    switch (summary.result) {
    case convert::DirectoryResult::NoPatientFile:
        ShowMessage("Can't find patient file.", "Message", wxOK);
        return; // the dialog stays open for another directory
    case convert::DirectoryResult::CannotOpenPatient:
        ShowMessage("Can't open patient file.", "Message", wxOK);
        // The dialog closes as after a finished run, and the message is fixed text; summary.error
        // is not shown.
        break;
    case convert::DirectoryResult::Done:
        // converted counts only recordings with outcome Converted, so recordings that were already
        // converted are left out of this number.
        ShowMessage(wxString::Format("Files converted : %d", summary.converted), "Message", wxOK);
        break;
    }
    ::EndDialog(*this, wxID_OK);
}

void CDlgConvert::OnCancel(wxCommandEvent&) {
    ::EndDialog(*this, wxID_CANCEL);
}

void ShowConvertDialog(wxWindow* parent) {
    // The dialog lives on the stack and is destroyed when this function returns, after the modal
    // loop ends.
    CDlgConvert dialog(parent);
    ShowModalDialog(dialog);
}
