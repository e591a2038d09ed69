#pragma once

#include <functional>

class wxDialog;

/// Shows dialog modally and returns its return code. Every modal dialog of the program goes
/// through here, so that tests can answer dialogs without a modal loop (SetModalHook).
int ShowModalDialog(wxDialog& dialog);

/// Ends dialog with code: EndModal when it runs modally, otherwise sets the return code and
/// hides it (a dialog driven by a test). Dialogs end through here, never through EndModal.
void FinishDialog(wxDialog& dialog, int code);

/// Replaces the modal run by hook, which gets the dialog and returns its return code (tests
/// set controls, click buttons and return dialog.GetReturnCode()); an empty hook restores it.
using ModalHook = std::function<int(wxDialog&)>;
void SetModalHook(ModalHook hook);
