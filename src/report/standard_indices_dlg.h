#pragma once

#include "analysis/standard_indices.h"

#include <string>
#include <vector>
#include <wx/dialog.h>

/// "Standard Indices": the standard figures of one recording, and a Copy button that puts them
/// on the clipboard as tab-separated text (a line of labels, a line of values).
class StandardIndicesDlg : public wxDialog {
public:
    enum { ID_WXBTNCOPY = 1001, ID_WXBTNCLOSE = 1002 };

    /// fileName is shown and copied as the first column; startTime ("%m/%d/%y %H:%M:%S") turns
    /// the nadir's second into a time of day.
    StandardIndicesDlg(wxWindow* parent, const analysis::StandardFigures& figures,
                       const wxString& fileName, const std::u16string& startTime);

    /// What Copy puts on the clipboard: labels, a line break, values, each line tab-separated;
    /// a figure that is not available is an empty field.
    wxString ClipboardText() const;
    /// Puts ClipboardText on the clipboard; false when the clipboard cannot be opened.
    bool CopyToClipboard();

private:
    void OnCopy(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    struct Row {
        int label = 0;          ///< text id
        const char* key = "";   ///< window names "Label_KEY" and "Value_KEY"
        wxString value;         ///< as shown; "----" when not available
        bool available = false; ///< false: an empty field on the clipboard
    };
    std::vector<Row> m_rows;
};
