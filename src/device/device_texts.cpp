/*
 * Formats integers into texts that come from language files without handing the format to printf.
 * FormatInts walks the format one character at a time, copying plain characters, turning %% into
 * %, and building each %[flags][width]d, i or u conversion itself from the next value.
 * CantOpenComText fills text 10041 with a COM number through it.
 */
#include "device/device_texts.h"

#include <string>

#include "i18n/texts.h"

namespace device {

std::u16string FormatInts(std::u16string_view format, std::initializer_list<long long> values) {
    std::u16string out;
    auto next = values.begin();
    size_t i = 0;
    while (i < format.size()) {
        const char16_t c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // %[flags][width]d
        size_t j = i + 1;
        bool zeroPad = false, leftAlign = false, plus = false;
        for (; j < format.size(); ++j) {
            if (format[j] == u'0')
                zeroPad = true;
            else if (format[j] == u'-')
                leftAlign = true;
            else if (format[j] == u'+')
                plus = true;
            else
                break;
        }
        size_t width = 0;
        // Width digits stop being read once width reaches 100, so in "%123d" the digit after "12"
        // ends up where d, i or u is expected and the % is copied as text.
        for (; j < format.size() && format[j] >= u'0' && format[j] <= u'9' && width < 100; ++j)
            width = width * 10 + static_cast<size_t>(format[j] - u'0');
        // For an unknown or cut-off conversion, only the % is copied and scanning goes on right
        // after it, so the flags and digits that follow come out as plain text.
        if (j >= format.size() || (format[j] != u'd' && format[j] != u'i' && format[j] != u'u')) {
            out += c;
            ++i;
            continue;
        }
        // A conversion with no value left prints 0, so a format with more conversions than values
        // never reads past the list.
        const long long value = next != values.end() ? *next++ : 0;
        const bool negative = value < 0;
        std::string digits = std::to_string(value);
        // The minus from to_string is dropped so padding can go between sign and digits: "%05d"
        // with -12 builds "-" + "00" + "12" = "-0012".
        if (negative)
            digits.erase(0, 1);
        std::string sign = negative ? "-" : (plus ? "+" : "");
        std::string text;
        const size_t length = sign.size() + digits.size();
        if (length >= width)
            text = sign + digits;
        else if (leftAlign)
            text = sign + digits + std::string(width - length, ' ');
        else if (zeroPad)
            text = sign + std::string(width - length, '0') + digits;
        else
            text = std::string(width - length, ' ') + sign + digits;
        out.append(text.begin(), text.end());
        i = j + 1;
    }
    return out;
}

std::u16string CantOpenComText(int32_t com) {
    return FormatInts(GetText(10041), {com});
}

} // namespace device
