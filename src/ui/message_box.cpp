/*
 * Routes every message box through one function-local hook: when it is set, the hook answers the
 * request; when it is empty, wxMessageBox shows it.
 */
#include "ui/message_box.h"

#include <wx/msgdlg.h>

namespace {
MessageHook& Hook() {
    static MessageHook hook;
    return hook;
}
} // namespace

int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
    if (Hook())
        return Hook()(MessageRequest{text, caption, style, parent});
    return wxMessageBox(text, caption, style, parent);
}

void SetMessageHook(MessageHook hook) {
    Hook() = std::move(hook);
}
