#pragma once

// Helpers for driving windows in the GUI tests.

#include "app/message_box.h"
#include "app/modal.h"

#include <deque>
#include <functional>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/window.h>

namespace guitest {

/// Records every message box shown while it lives and answers each with the next scripted
/// answer (wxOK when the script is empty).
class MessageCatcher {
public:
    explicit MessageCatcher(std::deque<int> answers = {}) : m_answers(std::move(answers)) {
        SetMessageHook([this](const MessageRequest& r) {
            m_messages.push_back(r);
            if (m_answers.empty())
                return static_cast<int>(wxOK);
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~MessageCatcher() { SetMessageHook({}); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    const std::vector<MessageRequest>& Messages() const { return m_messages; }
    void Answer(int answer) { m_answers.push_back(answer); }

private:
    std::deque<int> m_answers;
    std::vector<MessageRequest> m_messages;
};

/// Answers every dialog shown through ShowModalDialog while it lives: each dialog gets the next
/// scripted step (which sets controls and clicks buttons); without a step it is cancelled.
/// The dialog's return code is what the caller receives. Records the titles shown.
class DialogDriver {
public:
    using Step = std::function<void(wxDialog&)>;
    explicit DialogDriver(std::deque<Step> steps = {}) : m_steps(std::move(steps)) {
        SetModalHook([this](wxDialog& dialog) {
            m_titles.push_back(dialog.GetTitle());
            dialog.SetReturnCode(0);
            if (m_steps.empty()) {
                FinishDialog(dialog, wxID_CANCEL);
            } else {
                const Step step = std::move(m_steps.front());
                m_steps.pop_front();
                step(dialog);
            }
            return dialog.GetReturnCode();
        });
    }
    ~DialogDriver() { SetModalHook({}); }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    /// Titles of the dialogs shown, in order.
    const std::vector<wxString>& Titles() const { return m_titles; }

private:
    std::deque<Step> m_steps;
    std::vector<wxString> m_titles;
};

/// The child of parent with the given window name, cast to T (null when missing or other type).
template <typename T> T* Find(wxWindow* parent, const wxString& name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, parent));
}

/// Sends a button click event to button, as a user's click would.
inline void Click(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

/// Runs pending events until idle.
inline void Flush() {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

} // namespace guitest
