/*
 * Builds the Print Settings dialog from two control tables and keeps the chosen report type and
 * its thumbnail in step with the radio buttons. Every way out ends the modal loop through
 * EndDialog with a code that packs the action and the type. Closing the window counts as Cancel.
 * Graph Setting edits the caller's display ranges in place, and only when its own dialog returns
 * nonzero.
 */
#include "report/print_option_dlg.h"

#include "display/graph_setting.h"
#include "i18n/wx_text.h"
#include "report/report_thumbnail.h"
#include "ui/dialog_font.h"
#include "ui/fit_controls.h"
#include "ui/modal_dialog.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>

PrintOptionDlg::PrintOptionDlg(wxWindow* parent, report::DisplayRanges& ranges)
    : wxDialog(parent, wxID_ANY, WxText(10137), wxPoint(8, 8), wxSize(451, 422),
               wxDEFAULT_DIALOG_STYLE),
      m_ranges(ranges) {
    // On screen top to bottom: Summary, Full Study, OxiMetry, Strip Chart.
    struct RadioSpec {
        int id, textId, type;
        wxPoint pos;
        wxSize size;
        const char* name;
    };
    // Screen order differs from type order, so each entry carries its type and the loop files the
    // button under that index; m_typeButtons then follows type order, as UpdateSelection and the
    // thumbnails need.
    const RadioSpec radios[4] = {
        {1001, 10045, 0, {40, 30}, {116, 13}, "WxRadioButton1"},
        {1002, 10048, 3, {40, 60}, {124, 13}, "WxRadioButton2"},
        {1003, 10046, 1, {40, 90}, {115, 13}, "WxRadioButton3"},
        {1004, 10047, 2, {40, 120}, {122, 13}, "WxRadioButton4"},
    };
    for (const RadioSpec& r : radios) {
        // Only the first button created gets wxRB_GROUP, which makes all four buttons one
        // exclusive group.
        auto* button = new wxRadioButton(this, r.id, WxText(r.textId), r.pos, r.size,
                                         r.id == 1001 ? wxRB_GROUP : 0, wxDefaultValidator, r.name);
        button->Bind(wxEVT_RADIOBUTTON, &PrintOptionDlg::OnRadio, this);
        m_typeButtons[r.type] = button;
    }
    // Index 2 is the Strip Chart button in type order.
    m_typeButtons[2]->SetToolTip(WxText(10140));

    struct ButtonSpec {
        int id, textId;
        wxPoint pos;
        wxSize size;
        const char* name;
        void (PrintOptionDlg::*handler)(wxCommandEvent&);
    };
    const ButtonSpec buttons[4] = {
        {1010, 10003, {40, 220}, {101, 25}, "WxBtnGraphSetting", &PrintOptionDlg::OnGraphSetting},
        {1006, 10139, {40, 280}, {56, 22}, "WxButton1", &PrintOptionDlg::OnPrint},
        {1007, 10138, {190, 280}, {56, 22}, "WxButton2", &PrintOptionDlg::OnPreview},
        {1008, 10005, {340, 280}, {56, 22}, "WxButton3", &PrintOptionDlg::OnCancel},
    };
    for (const ButtonSpec& b : buttons) {
        auto* button = new wxButton(this, b.id, WxText(b.textId), b.pos, b.size, 0,
                                    wxDefaultValidator, b.name);
        button->Bind(wxEVT_BUTTON, b.handler, this);
    }

    // Each thumbnail is built once, so changing the selection only swaps bitmaps.
    for (int type = 0; type < 4; ++type)
        m_thumbnails[type] = report::ReportThumbnail(type);
    m_picture = new wxStaticBitmap(this, 1009, m_thumbnails[0], wxPoint(240, 20), wxSize(170, 240),
                                   0, "staticBitmap");

    // Summary is checked before the first UpdateSelection, so m_type and the picture agree before
    // the dialog shows.
    m_typeButtons[0]->SetValue(true);
    UpdateSelection();

    ApplyDialogFont(*this);
    // GTK draws radio buttons and buttons larger than the designed sizes.
    GrowControlsToFit(this);
    Centre(wxBOTH);
    SetClientSize(450, 360);
    // The title bar's close box cancels, like the Cancel button.
    Bind(wxEVT_CLOSE_WINDOW, &PrintOptionDlg::OnClose, this);
}

void PrintOptionDlg::UpdateSelection() {
    // When no button reads as checked, m_type keeps its previous value.
    for (int type = 0; type < 4; ++type) {
        if (m_typeButtons[type]->GetValue()) {
            m_type = type;
            break;
        }
    }
    m_picture->SetBitmap(m_thumbnails[m_type]);
}

void PrintOptionDlg::OnRadio(wxCommandEvent&) {
    UpdateSelection();
}

void PrintOptionDlg::OnGraphSetting(wxCommandEvent&) {
    GraphSetting dialog(this);
    dialog.SetValues(m_ranges);
    if (ShowModalDialog(dialog) != 0)
        dialog.GetValues(m_ranges);
}

void PrintOptionDlg::OnPrint(wxCommandEvent&) {
    // The selection is read again before ending: Print with Full Study checked returns 64 + 3 =
    // 67, which ResultAction decodes as 1 and ResultReportType as 3.
    UpdateSelection();
    ::EndDialog(*this, kPrint + m_type);
}

void PrintOptionDlg::OnPreview(wxCommandEvent&) {
    UpdateSelection();
    ::EndDialog(*this, kPreview + m_type);
}

void PrintOptionDlg::OnCancel(wxCommandEvent&) {
    ::EndDialog(*this, 0);
}

void PrintOptionDlg::OnClose(wxCloseEvent&) {
    ::EndDialog(*this, 0);
}
