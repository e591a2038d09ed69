/*
 * Builds a modal dialog with four integer fields for the SpO2 and pulse display ranges and checks
 * them against fixed limits. SetValues fills the fields before the dialog is shown. OK runs
 * CheckValues with messages and ends the dialog only when it passes; after that GetValues checks
 * again silently and hands out the values. Each field's limits, label text and position come from
 * parallel tables indexed in report::DisplayRanges order.
 */
#include "display/graph_setting.h"

#include "i18n/wx_text.h"
#include "ui/fit_controls.h"
#include "ui/int_field.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Control identifiers in table order: OK, the two boxes, the four labels, the four fields,
// Cancel. Taken from the toolkit's fresh-identifier counter once, when the program starts.
struct ControlIds {
    wxWindowID ok, box1, box2;
    std::array<wxWindowID, 4> labels;
    std::array<wxWindowID, 4> fields;
    wxWindowID cancel;
    ControlIds()
        : ok(wxWindow::NewControlId()), box1(wxWindow::NewControlId()),
          box2(wxWindow::NewControlId()), labels{wxWindow::NewControlId(), wxWindow::NewControlId(),
                                                 wxWindow::NewControlId(),
                                                 wxWindow::NewControlId()},
          fields{wxWindow::NewControlId(), wxWindow::NewControlId(), wxWindow::NewControlId(),
                 wxWindow::NewControlId()},
          cancel(wxWindow::NewControlId()) {}
};
// Built during static initialisation, so every dialog reuses the same identifiers.
const ControlIds kIds;

// Each minimum's upper limit is one below its maximum's, and each maximum's lower limit one above
// its minimum's, so a valid pair always exists.
constexpr int kLowest[4] = {1, 0, 1, 0};
constexpr int kHighest[4] = {100, 99, 350, 349};
constexpr int kLabelTextIds[4] = {10165, 10166, 10167, 10168};
const wxPoint kLabelPositions[4] = {{48, 52}, {48, 76}, {56, 156}, {56, 180}};
const wxPoint kFieldPositions[4] = {{152, 48}, {152, 72}, {152, 152}, {152, 176}};

} // namespace

GraphSetting::GraphSetting(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, WxText(10003), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    auto* ok = new wxButton(this, kIds.ok, WxText(10004), wxPoint(256, 48), wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON1");
    new wxStaticBox(this, kIds.box1, WxText(10163), wxPoint(24, 24), wxSize(200, 80), 0,
                    "ID_STATICBOX1");
    new wxStaticBox(this, kIds.box2, WxText(10164), wxPoint(24, 128), wxSize(200, 80), 0,
                    "ID_STATICBOX2");
    for (int i = 0; i < 4; ++i) {
        m_labels[i] =
            new wxStaticText(this, kIds.labels[i], WxText(kLabelTextIds[i]), kLabelPositions[i],
                             wxDefaultSize, 0, wxString::Format("ID_STATICTEXT%d", i + 1));
    }
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new wxTextCtrl(this, kIds.fields[i], "0", kFieldPositions[i], wxSize(48, 22),
                                     wxTE_RIGHT, wxDefaultValidator,
                                     wxString::Format("ID_TEXTCTRL%d", i + 1));
    }
    auto* cancel = new wxButton(this, kIds.cancel, WxText(10005), wxPoint(256, 104), wxDefaultSize,
                                0, wxDefaultValidator, "ID_BUTTON2");
    GrowControlsToFit(this);
    SetClientSize(360, 237);

    // Closing by the title bar or Escape is a Cancel: the caller must not take the fields.
    BindOkCancel(*this, ok->GetId(), cancel->GetId(), [this] { return CheckValues(true); });
}

// field must be 0..3; the value is read straight from the table.
int GraphSetting::LowestValue(int field) {
    return kLowest[field];
}
int GraphSetting::HighestValue(int field) {
    return kHighest[field];
}

void GraphSetting::SetValues(const report::DisplayRanges& values) {
    m_values = values;
    // ChangeValue sets the text without sending a text-change event.
    for (int i = 0; i < 4; ++i)
        m_fields[i]->ChangeValue(wxString::Format("%d", values[i]));
}

bool GraphSetting::CheckValues(bool showMessages) {
    // Values are read into a copy, so m_values keeps its old contents when any check fails.
    report::DisplayRanges read{};
    for (int i = 0; i < 4; ++i) {
        if (!ReadIntField(*m_fields[i], kLowest[i], kHighest[i], read[i])) {
            if (showMessages) {
                const wxString message = WxText(10013) + " \"" + m_labels[i]->GetLabel() + "\" " +
                                         WxText(10014) + "! \n" + WxText(10015) +
                                         wxString::Format(" [%d, %d]", kLowest[i], kHighest[i]);
                ShowMessage(message, WxText(10016), wxOK | wxICON_ERROR);
                // Selects the faulty field's text so the user can type over it.
                SelectForRetyping(*m_fields[i]);
            }
            return false;
        }
    }
    // Steps over the pairs (0, 1) and (2, 3); a maximum equal to its minimum is rejected, e.g. 90
    // and 90.
    for (int max = 0; max < 4; max += 2) {
        if (read[max] <= read[max + 1]) {
            if (showMessages) {
                const wxString message = "\"" + m_labels[max]->GetLabel() + "\" " + WxText(10017) +
                                         " \"" + m_labels[max + 1]->GetLabel() + "\"";
                ShowMessage(message, WxText(10016), wxOK | wxICON_ERROR);
            }
            return false;
        }
    }
    m_values = read;
    return true;
}

bool GraphSetting::GetValues(report::DisplayRanges& out) {
    // Silent, because the messages were already shown when OK was pressed.
    if (!CheckValues(false))
        return false;
    out = m_values;
    return true;
}
