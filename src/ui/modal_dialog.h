#pragma once

#include <functional>

class wxDialog;

/// Ends dialog with code: EndModal while it runs modally, otherwise stores the return code and
/// hides it, so that a dialog driven without a modal loop (tests) ends the same way.
void EndDialog(wxDialog& dialog, int code);

/// Shows dialog modally and returns its return code. Every modal dialog the program opens from
/// its windows goes through here, so that tests can answer it.
int ShowModalDialog(wxDialog& dialog);

/// Replaces the modal run by hook (tests set the dialog's controls and return a code); an empty
/// hook restores the real modal loop.
using ModalHook = std::function<int(wxDialog&)>;
void SetModalHook(ModalHook hook);

/// Wires the usual ending of a dialog with OK and Cancel buttons: OK ends it with 1 once accept
/// allows (accept tells the user what is wrong otherwise), Cancel and closing it end it with 0.
void BindOkCancel(wxDialog& dialog, int okId, int cancelId, std::function<bool()> accept);
