#pragma once

#include <string>
#include <wx/string.h>

// The window edge of the text conversions: UTF-16 core text to and from wxString.

wxString ToWx(const std::u16string& s);
std::u16string FromWx(const wxString& s);

/// GetText(id) as a wxString.
wxString WxText(int id);
