/*
 * Reads a number field against an inclusive range, storing the value only on success, and
 * refocuses a rejected field with its text selected.
 */
#include "ui/int_field.h"

#include <wx/textctrl.h>

bool ReadIntField(const wxTextCtrl& field, int lowest, int highest, int& value) {
    long v = 0;
    if (!field.GetValue().ToLong(&v, 10) || v < lowest || v > highest)
        return false;
    value = static_cast<int>(v);
    return true;
}

void SelectForRetyping(wxTextCtrl& field) {
    field.SetFocus();
    field.SelectAll();
}
