#pragma once

// Answers modal dialogs step by step and records which were shown.

#include "gui_test_util.h"

#include <functional>
#include <vector>
#include <wx/dialog.h>

namespace guitest {

/// While it lives, every dialog shown through ShowModalDialog gets step (which sets controls
/// and clicks buttons), or is cancelled when step is empty; the titles shown are recorded.
class DialogSteps {
public:
    using Step = std::function<void(wxDialog&)>;
    explicit DialogSteps(Step step = {})
        : m_answerer([this, step](wxDialog& dialog) {
              m_titles.push_back(dialog.GetTitle());
              dialog.SetReturnCode(0);
              if (step)
                  step(dialog);
              else
                  ::EndDialog(dialog, wxID_CANCEL);
              return dialog.GetReturnCode();
          }) {}

    /// Titles of the dialogs shown, in order.
    const std::vector<wxString>& Titles() const { return m_titles; }

private:
    std::vector<wxString> m_titles;
    ModalAnswerer m_answerer;
};

} // namespace guitest
