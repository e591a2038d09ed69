/*
 * Builds a dialog that lists the figures of an analysis::StandardFigures as label and value pairs
 * and can copy them to the clipboard. The constructor formats every figure once into m_rows. Those
 * rows then feed both the controls and ClipboardText, so the screen and the copied text show the
 * same values. Each control is named after its row key, and every way of closing ends the dialog
 * with wxID_OK.
 */
#include "report/standard_indices_dlg.h"

#include "i18n/wx_text.h"
#include "report/report_text.h"
#include "ui/dialog_font.h"
#include "ui/modal_dialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

wxString Fixed(const std::optional<double>& value) {
    return ToWx(report::FigureText(value));
}

wxString Whole(const std::optional<int>& value) {
    return ToWx(report::FigureText(value));
}

} // namespace

StandardIndicesDlg::StandardIndicesDlg(wxWindow* parent, const analysis::StandardFigures& f,
                                       const wxString& fileName, const std::u16string& startTime)
    : wxDialog(parent, wxID_ANY, WxText(11001), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    // The nadir offset is added as seconds to the start's time of day and wrapped at a day: a
    // start of 22:00:00 (79200) plus 9000 gives 1800, shown as "00:30:00".
    wxString nadirAt = ToWx(report::kNotAvailable);
    if (f.spo2NadirAt)
        nadirAt =
            ToWx(report::FormatHms((report::StartTimeOfDay(startTime) + *f.spo2NadirAt) % 86400));
    const auto count = [](const std::vector<analysis::Desaturation>& list) {
        return wxString::Format("%zu", list.size());
    };
    // Each row holds a text id, a key, the shown value and whether that value is available. A
    // figure that is not available shows "----" in the dialog but is copied as an empty cell.
    // Valid hours use FromCDouble, so the point does not follow the locale.
    m_rows = {
        {11019, "file", wxFileName(fileName).GetFullName(), true},
        {11002, "valid_hours", wxString::FromCDouble(f.validHours, 2), true},
        {11003, "spo2_mean", Fixed(f.spo2Mean), f.spo2Mean.has_value()},
        {11004, "spo2_nadir", Whole(f.spo2Nadir), f.spo2Nadir.has_value()},
        {11005, "spo2_nadir_at", nadirAt, f.spo2NadirAt.has_value()},
        {11006, "t90_min", Fixed(f.t90Min), f.t90Min.has_value()},
        {11007, "t90_pct", Fixed(f.t90Pct), f.t90Pct.has_value()},
        {11008, "t88_min", Fixed(f.t88Min), f.t88Min.has_value()},
        {11009, "t88_pct", Fixed(f.t88Pct), f.t88Pct.has_value()},
        {11010, "pulse_mean", Fixed(f.pulseMean), f.pulseMean.has_value()},
        {11011, "pulse_min", Whole(f.pulseMin), f.pulseMin.has_value()},
        {11012, "pulse_max", Whole(f.pulseMax), f.pulseMax.has_value()},
        {11013, "odi3", Fixed(f.odi3), f.odi3.has_value()},
        {11014, "odi4", Fixed(f.odi4), f.odi4.has_value()},
        {11015, "odi3_events", count(f.odi3Events), true},
        {11016, "odi4_events", count(f.odi4Events), true},
    };

    auto* grid = new wxFlexGridSizer(2, wxSize(24, 6));
    grid->AddGrowableCol(0);
    for (const Row& row : m_rows) {
        auto* label = new wxStaticText(this, wxID_ANY, WxText(row.label), wxDefaultPosition,
                                       wxDefaultSize, 0, wxString("Label_") + row.key);
        auto* value = new wxStaticText(this, wxID_ANY, row.value, wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_RIGHT, wxString("Value_") + row.key);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(value, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    }
    auto* copy = new wxButton(this, ID_WXBTNCOPY, WxText(11017), wxDefaultPosition, wxDefaultSize,
                              0, wxDefaultValidator, "WxBtnCopy");
    auto* close = new wxButton(this, ID_WXBTNCLOSE, WxText(11018), wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, "WxBtnClose");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(copy, 0, wxRIGHT, 8);
    buttons->Add(close);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 14);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
    // The font is set before SetSizerAndFit so that the fitted size is measured with it.
    ApplyDialogFont(*this);
    SetSizerAndFit(top);
    Centre();
    close->SetDefault();
    // Escape is routed to the close button, so it ends the dialog the same way as clicking Close.
    SetEscapeId(ID_WXBTNCLOSE);

    Bind(wxEVT_BUTTON, &StandardIndicesDlg::OnCopy, this, ID_WXBTNCOPY);
    Bind(wxEVT_BUTTON, &StandardIndicesDlg::OnCloseButton, this, ID_WXBTNCLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &StandardIndicesDlg::OnClose, this);
}

wxString StandardIndicesDlg::ClipboardText() const {
    wxString labels, values;
    for (const Row& row : m_rows) {
        // Tabs go only between cells, giving two lines such as "A\tB\n1.0\t\n": labels on the
        // first line, values on the second.
        if (!labels.empty()) {
            labels += '\t';
            values += '\t';
        }
        labels += WxText(row.label);
        if (row.available)
            values += row.value;
    }
    return labels + '\n' + values + '\n';
}

bool StandardIndicesDlg::CopyToClipboard() {
    // The locker opens the clipboard and closes it when it goes out of scope; the copy returns
    // false when the clipboard cannot be opened.
    wxClipboardLocker locker;
    if (!locker)
        return false;
    // The clipboard takes ownership of the data object.
    return wxTheClipboard->SetData(new wxTextDataObject(ClipboardText()));
}

void StandardIndicesDlg::OnCopy(wxCommandEvent&) {
    CopyToClipboard();
}

void StandardIndicesDlg::OnCloseButton(wxCommandEvent&) {
    ::EndDialog(*this, wxID_OK);
}

// Closing from the title bar ends the dialog like the Close button, so the result is wxID_OK
// however the dialog closes.
void StandardIndicesDlg::OnClose(wxCloseEvent&) {
    ::EndDialog(*this, wxID_OK);
}
