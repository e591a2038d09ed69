#pragma once

#include <wx/gdicmn.h>

class wxWindow;

/// Fits every label and choice control among window's children (static texts and boxes,
/// buttons, check boxes, radio buttons, choice and combo boxes) to what its text needs under
/// this toolkit in its current font: a control whose designed size is too small grows to the
/// size the toolkit asks for, and a static text that sizes itself takes exactly that size; the
/// position stays. A choice or combo box without items keeps its width (there is nothing to fit
/// yet).
void GrowControlsToFit(wxWindow* window);

/// True when control is one GrowControlsToFit looks at.
bool IsLabelOrChoice(const wxWindow* control);

/// The size control needs for its text in its current font.
wxSize NeededSize(wxWindow* control);
