#pragma once

// Helpers for driving windows in the GUI tests.

#include "ui/message_box.h"
#include "ui/modal_dialog.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>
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

/// Saves what the screen shows of window (with its children) as OXALUNE_TEST_OUTPUT/name.png,
/// for a person to look at; the window must be shown. The picture is read back from the display
/// server with xwd (the toolkit's screen context returns stale pictures here); false when that
/// is not possible. A non-empty area (screen coordinates) is saved instead of the window's own
/// rectangle, for pictures that take in a pop-up beside the window.
inline bool Snapshot(wxWindow* window, const wxString& name, const wxRect& area = wxRect()) {
    window->Raise();
    window->Refresh();
    // The display server draws asynchronously; give it a bounded moment to catch up.
    for (int i = 0; i < 30; ++i) {
        window->Update();
        Flush();
        wxMilliSleep(10);
    }
    wxFileName::Mkdir(OXALUNE_TEST_OUTPUT, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString dump = wxString(OXALUNE_TEST_OUTPUT) + "/" + name + ".xwd";
    const wxString command = "xwd -root -silent > '" + dump + "'";
    if (std::system(command.utf8_str()) != 0)
        return false;
    wxFile file(dump);
    wxMemoryBuffer data;
    const auto length = file.IsOpened() ? file.Length() : 0;
    if (length < 100 || file.Read(data.GetWriteBuf(length), length) != length)
        return false;
    file.Close();
    if (!wxGetEnv("OXALUNE_KEEP_XWD", nullptr))
        wxRemoveFile(dump);
    const auto* bytes = static_cast<const unsigned char*>(data.GetData());
    auto field = [bytes](int index) {
        const unsigned char* p = bytes + 4 * index;
        return static_cast<long>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    const long headerSize = field(0), width = field(4), height = field(5);
    const long pixelBytes = field(11) / 8, bytesPerLine = field(12), colours = field(19);
    const long pixels = headerSize + 12 * colours;
    // Pixels are blue, green, red (and a spare byte at 32 bits), lines padded.
    if (pixelBytes < 3 || bytesPerLine < pixelBytes * width ||
        pixels + bytesPerLine * height > static_cast<long>(length))
        return false;
    const wxRect shown = area.IsEmpty() ? window->GetScreenRect() : area;
    const wxRect rect = shown.Intersect(wxRect(0, 0, width, height));
    wxImage image(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned char* p =
                bytes + pixels + (rect.y + y) * bytesPerLine + pixelBytes * (rect.x + x);
            image.SetRGB(x, y, p[2], p[1], p[0]);
        }
    }
    return wxBitmap(image).SaveFile(wxString(OXALUNE_TEST_OUTPUT) + "/" + name + ".png",
                                    wxBITMAP_TYPE_PNG);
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
