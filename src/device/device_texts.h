#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace device {

/// printf-style formatting of integers only, safe for formats from language files: each
/// conversion %[flags][width]d (or i, u) takes the next value (0 when none is left), %% gives %,
/// anything else is copied as it stands.
std::u16string FormatInts(std::u16string_view format, std::initializer_list<long long> values);

/// "Can't open COM %d ! " (text 10041) for COM number com.
std::u16string CantOpenComText(int32_t com);

} // namespace device
