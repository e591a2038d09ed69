#pragma once

#include "display/display_ranges.h"

#include <array>
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

/// The modal dialog that edits the four report display ranges (SpO2 max/min, pulse max/min).
/// Ends with 1 for OK (values checked) and 0 for Cancel or closing.
class GraphSetting : public wxDialog {
public:
    explicit GraphSetting(wxWindow* parent);

    /// Stores the four values (report::DisplayRanges order) and shows each in its field.
    void SetValues(const report::DisplayRanges& values);
    /// Checks the four fields: each a base-10 integer within its limits, then each maximum
    /// above its minimum. On success the values take the field contents. With showMessages
    /// the first fault is reported in an "Input error" box and its field is focused.
    bool CheckValues(bool showMessages);
    /// CheckValues(false); on success copies the values into out, otherwise leaves out alone.
    bool GetValues(report::DisplayRanges& out);

    /// Inclusive limits of field i (report::DisplayRanges order).
    static int LowestValue(int field);
    static int HighestValue(int field);

private:
    report::DisplayRanges m_values{0, 0, 0, 0};
    std::array<wxTextCtrl*, 4> m_fields{};
    std::array<wxStaticText*, 4> m_labels{};
};
