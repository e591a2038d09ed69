#include "ui/modal_dialog.h"

#include <wx/dialog.h>

namespace {
ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}
} // namespace

void EndDialog(wxDialog& dialog, int code) {
    if (dialog.IsModal()) {
        dialog.EndModal(code);
        return;
    }
    dialog.SetReturnCode(code);
    dialog.Hide();
}

int ShowModalDialog(wxDialog& dialog) {
    if (Hook())
        return Hook()(dialog);
    return dialog.ShowModal();
}

void SetModalHook(ModalHook hook) {
    Hook() = std::move(hook);
}
