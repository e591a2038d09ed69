#pragma once

#include <string>
#include <string_view>

// Text in the core is UTF-16 (std::u16string), as it is stored in the settings file, the
// language files and the recording headers. These are the only conversions between UTF-16,
// UTF-8 and the byte forms on disk.

namespace text {

/// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string FromUtf8(std::string_view utf8);

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view utf16);

/// Appends the UTF-16 little-endian bytes of s to out.
void AppendUtf16Le(std::string& out, std::u16string_view s);

/// Decodes UTF-16 little-endian bytes; an odd trailing byte is ignored.
std::u16string DecodeUtf16Le(std::string_view bytes);

/// Decodes 8-bit Windows-1252 text (the code page of old recording headers).
std::u16string FromCp1252(std::string_view bytes);

/// The C library's wide white-space test in the "C" locale: space, tab, LF, VT, FF, CR.
inline bool IsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

/// s without leading and trailing white space (IsSpace).
std::u16string Trim(std::u16string_view s);

/// Reads a whole base-10 integer (optional sign, no other characters); false otherwise.
bool ParseInt(std::u16string_view s, long long& value);

/// printf-style formatting into UTF-16; the format and the %s arguments are UTF-8.
std::u16string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace text
