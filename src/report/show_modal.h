#pragma once

#include <functional>

class wxDialog;

namespace report {

/// Ends dialog with code: EndModal when it runs modally, otherwise sets the return code and
/// hides it, so that tests can drive a dialog without a modal loop.
void EndDialog(wxDialog& dialog, int code);

/// Shows dialog modally and returns its result; a hook (tests) answers instead when set.
int ShowModalDialog(wxDialog& dialog);

/// Replaces ShowModal for every dialog shown through ShowModalDialog; empty restores it.
using ModalHook = std::function<int(wxDialog&)>;
void SetModalHook(ModalHook hook);

} // namespace report
