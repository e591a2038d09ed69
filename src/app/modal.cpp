/*
 * A single process-wide hook, kept in a function-local static, decides how ShowModalDialog runs a
 * dialog. FinishDialog ends a dialog either way it was shown.
 */
#include "app/modal.h"

#include <wx/dialog.h>

namespace {
ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}
} // namespace

int ShowModalDialog(wxDialog& dialog) {
    if (Hook())
        return Hook()(dialog);
    return dialog.ShowModal();
}

void FinishDialog(wxDialog& dialog, int code) {
    if (dialog.IsModal()) {
        dialog.EndModal(code);
    } else {
        dialog.SetReturnCode(code);
        dialog.Hide();
    }
}

void SetModalHook(ModalHook hook) {
    Hook() = std::move(hook);
}
