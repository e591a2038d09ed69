#pragma once

#include "display/display_ranges.h"

#include <array>
#include <wx/bitmap.h>
#include <wx/dialog.h>

class wxRadioButton;
class wxStaticBitmap;

/// The modal "Print Settings" dialog: report type, its thumbnail, the graph setting and the
/// choice between printing and previewing.
///
/// Result: 0 cancelled; otherwise kPrint or kPreview plus the report type (0 Summary,
/// 1 OxiMetry, 2 Strip Chart, 3 Full Study).
class PrintOptionDlg : public wxDialog {
public:
    static constexpr int kPrint = 64;
    static constexpr int kPreview = 128;

    /// ranges are the main frame's report display ranges; "Graph Setting" edits them in place.
    PrintOptionDlg(wxWindow* parent, report::DisplayRanges& ranges);

    /// The checked report type (index of the first checked button in type order).
    int GetSelectedType() const { return m_type; }

private:
    void OnRadio(wxCommandEvent& event);
    void OnGraphSetting(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    /// Reads the checked type from the buttons and shows its thumbnail.
    void UpdateSelection();

    report::DisplayRanges& m_ranges;
    /// The radio buttons in report type order: Summary, OxiMetry, Strip Chart, Full Study.
    std::array<wxRadioButton*, 4> m_typeButtons{};
    std::array<wxBitmap, 4> m_thumbnails;
    wxStaticBitmap* m_picture = nullptr;
    int m_type = 0;
};
