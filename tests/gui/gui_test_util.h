#pragma once

// Helpers for driving windows in the GUI tests.

#include "app/message_box.h"
#include "app/modal_dialog.h"

#include <deque>
#include <functional>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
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

/// Answers every modal dialog shown through ShowModalDialog while it lives: script gets the
/// dialog (to fill its controls or press its buttons) and returns the dialog's code.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<int(wxDialog&)> script) : m_script(std::move(script)) {
        SetModalHook([this](wxDialog& dialog) {
            ++m_shown;
            return m_script(dialog);
        });
    }
    ~ModalAnswerer() { SetModalHook({}); }
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    /// Number of dialogs answered so far.
    int Shown() const { return m_shown; }

private:
    std::function<int(wxDialog&)> m_script;
    int m_shown = 0;
};

} // namespace guitest
