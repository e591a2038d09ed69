/*
 * Converts between the core's UTF-16 text and wxString through UTF-8, and fetches texts by id.
 */
#include "i18n/wx_text.h"

#include "i18n/texts.h"
#include "text/utf16.h"

wxString ToWx(const std::u16string& s) {
    return wxString::FromUTF8(text::ToUtf8(s));
}

std::u16string FromWx(const wxString& s) {
    const wxScopedCharBuffer utf8 = s.utf8_str();
    return text::FromUtf8(std::string_view(utf8.data(), utf8.length()));
}

wxString WxText(int id) {
    return ToWx(GetText(id));
}
