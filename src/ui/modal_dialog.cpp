/*
 * Runs and ends dialogs through a replaceable hook, so a dialog ends the same way with or without
 * a modal loop. BindOkCancel connects OK, Cancel and window closing to EndDialog.
 */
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

void BindOkCancel(wxDialog& dialog, int okId, int cancelId, std::function<bool()> accept) {
    dialog.Bind(
        wxEVT_BUTTON,
        [&dialog, accept = std::move(accept)](wxCommandEvent&) {
            // When accept returns false nothing ends, so the dialog stays open for the user to
            // correct it.
            if (accept())
                EndDialog(dialog, 1);
        },
        okId);
    dialog.Bind(
        wxEVT_BUTTON, [&dialog](wxCommandEvent&) { EndDialog(dialog, 0); }, cancelId);
    dialog.Bind(wxEVT_CLOSE_WINDOW, [&dialog](wxCloseEvent&) { EndDialog(dialog, 0); });
}
