#pragma once

#include <string>
#include <vector>
#include <wx/bmpbndl.h>
#include <wx/string.h>

/// The named image resource ("I0", "IAction", "BMENU", ...), drawn from vector art compiled into
/// the program; an invalid bundle for an unknown name. Icons are 32 x 32 by default, the menu
/// bitmaps 13 x 30.
wxBitmapBundle GetIconResource(const wxString& name);

/// The SVG text of a named image; empty for an unknown name.
std::string GetIconSvg(const std::string& name);

/// Every name GetIconResource knows, in no particular order.
std::vector<std::string> IconResourceNames();
