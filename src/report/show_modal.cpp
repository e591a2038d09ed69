/*
 * Shows and ends dialogs through an optional hook kept in a function-local static, so that tests
 * can answer in place of a modal loop.
 */
#include "report/show_modal.h"

#include <wx/dialog.h>

namespace report {

namespace {
ModalHook& Hook() {
    static ModalHook hook;
    return hook;
}
} // namespace

void EndDialog(wxDialog& dialog, int code) {
    if (dialog.IsModal()) {
        dialog.EndModal(code);
    } else {
        dialog.SetReturnCode(code);
        dialog.Hide();
    }
}

int ShowModalDialog(wxDialog& dialog) {
    if (Hook())
        return Hook()(dialog);
    return dialog.ShowModal();
}

void SetModalHook(ModalHook hook) {
    Hook() = std::move(hook);
}

} // namespace report
