#pragma once

class wxTextCtrl;

// The number fields of the dialogs: reading one as a bounded integer and handing a rejected one
// back to the user.

/// Reads field's text as a base-10 integer (the toolkit's conversion: leading blanks and a sign
/// allowed, nothing after the digits) within [lowest, highest]; false, value untouched, otherwise.
bool ReadIntField(const wxTextCtrl& field, int lowest, int highest, int& value);

/// Puts the focus into a rejected field with its whole text selected, so typing replaces it.
void SelectForRetyping(wxTextCtrl& field);
