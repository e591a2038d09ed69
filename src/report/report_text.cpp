/*
 * Turns report figures, localised format strings, recording times and free text into the UTF-16
 * strings the report pages draw, with no window or device context needed. Numbers go through
 * std::to_chars and std::to_string, so the decimal point does not follow the locale. TextWithInts
 * fills a localised text through FormatInts, which accepts only integer conversions. The time
 * helpers turn a start time text and sample offsets into axis labels. WrapValueLines splits,
 * breaks and rejoins a value through a width function supplied by the caller, with BreakLongLine
 * doing the breaking.
 */
#include "report/report_text.h"

#include "i18n/texts.h"
#include "text/utf16.h"

#include <charconv>
#include <cmath>

namespace report {

const std::u16string kNotAvailable = u"----";

std::u16string FormatFixed1(double value) {
    // NaN and infinities show as the not-available text rather than as text such as "nan".
    if (!std::isfinite(value))
        return kNotAvailable;
    // A value too long for 64 characters in fixed notation, such as 1e300, makes to_chars fail and
    // also gives the not-available text.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return kNotAvailable;
    std::u16string text(buffer, result.ptr);
    // Rounding a small negative number such as -0.04 gives "-0.0", which is shown as "0.0".
    if (text == u"-0.0")
        text = u"0.0";
    // Width 3 matches the field width of "%3.1f".
    return PadLeft(text, 3);
}

std::u16string FigureText(const std::optional<double>& value) {
    return value ? FormatFixed1(*value) : kNotAvailable;
}

std::u16string FigureText(const std::optional<int>& value) {
    return value ? text::FromUtf8(std::to_string(*value)) : kNotAvailable;
}

std::u16string PadLeft(const std::u16string& text, std::size_t width) {
    if (text.size() >= width)
        return text;
    return std::u16string(width - text.size(), u' ') + text;
}

bool FormatInts(const std::u16string& format, std::initializer_list<int> args,
                std::u16string& out) {
    std::u16string result;
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            result += c;
            continue;
        }
        // A lone '%' at the very end rejects the whole format.
        if (++i >= format.size())
            return false;
        if (format[i] == u'%') {
            result += u'%';
            continue;
        }
        // Flags come before the width; '-' and '0' change the output, while a space or '+' is
        // accepted and skipped. A '0' read here counts as a flag, so in "%05d" the width digits
        // start at the 5.
        bool leftAlign = false, zeroPad = false;
        for (; i < format.size(); ++i) {
            if (format[i] == u'-')
                leftAlign = true;
            else if (format[i] == u'0')
                zeroPad = true;
            else if (format[i] != u' ' && format[i] != u'+')
                break;
        }
        std::size_t width = 0;
        for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
            width = width * 10 + (format[i] - u'0');
            // Widths above 100 are refused, which also keeps the running value from overflowing on
            // a long run of digits.
            if (width > 100)
                return false;
        }
        // A conversion letter other than d or i, a format that ends before its letter, or more
        // conversions than arguments all make the format fail.
        if (i >= format.size() || (format[i] != u'd' && format[i] != u'i') || arg == args.end())
            return false;
        const int value = *arg++;
        // The magnitude is taken in long long so that negating INT_MIN cannot overflow:
        // -2147483648 gives the digits 2147483648.
        std::u16string digits =
            text::FromUtf8(std::to_string(value < 0 ? -static_cast<long long>(value) : value));
        std::u16string sign = value < 0 ? u"-" : u"";
        std::u16string field;
        // Zero padding goes between sign and digits and is dropped when '-' is given: "%03d" with
        // -7 gives "-07", and "%-5d" with 42 gives "42   ".
        if (zeroPad && !leftAlign && sign.size() + digits.size() < width)
            field = sign + std::u16string(width - sign.size() - digits.size(), u'0') + digits;
        else
            field = sign + digits;
        if (field.size() < width)
            field = leftAlign ? field + std::u16string(width - field.size(), u' ')
                              : std::u16string(width - field.size(), u' ') + field;
        result += field;
    }
    // Leftover arguments also fail, so the number of conversions must equal args.size() exactly.
    if (arg != args.end())
        return false;
    out = std::move(result);
    return true;
}

std::u16string TextWithInts(int id, std::initializer_list<int> args) {
    std::u16string out;
    // The translation is tried first, then the built-in default text of the same id; when neither
    // fits the arguments, the localised text is returned unfilled.
    if (FormatInts(GetText(id), args, out))
        return out;
    const auto& defaults = i18n::DefaultTexts();
    if (auto it = defaults.find(id); it != defaults.end() && FormatInts(it->second, args, out))
        return out;
    return GetText(id);
}

std::u16string FormatHms(std::int64_t seconds) {
    // Example: 90061 seconds gives "25:01:01".
    if (seconds < 0)
        seconds = 0;
    return text::Format("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                        static_cast<long long>(seconds % 3600 / 60),
                        static_cast<long long>(seconds % 60));
}

int StartTimeOfDay(const std::u16string& startTime) {
    // Two digits starting at the 1-based position; 0 when they are not digits.
    auto field = [&startTime](std::size_t position) {
        const std::size_t i = position - 1;
        // A text too short to hold both digits of a field yields 0 for that field only.
        if (i + 1 >= startTime.size())
            return 0;
        const char16_t a = startTime[i], b = startTime[i + 1];
        if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
            return 0;
        return (a - u'0') * 10 + (b - u'0');
    };
    // For "01/01/24 22:00:00" the fields are 22, 00 and 00, giving 79200 seconds.
    return (field(10) * 3600 + field(13) * 60 + field(16)) % 86400;
}

int SummaryLabelInterval(std::int64_t count) {
    // Example: 7200 samples fall in the band above 2400 and get a label every 600 seconds;
    // anything above 14400 gets one per hour.
    if (count <= 60)
        return 10;
    if (count <= 180)
        return 30;
    if (count <= 900)
        return 60;
    if (count <= 2400)
        return 300;
    if (count <= 7200)
        return 600;
    if (count <= 14400)
        return 1800;
    return 3600;
}

int StripLabelInterval(std::int64_t span) {
    // Below a minute the integer step would be 0 and every sample a multiple of nothing.
    const std::int64_t step = span / 60;
    // Example: a span of 1200 gives a step of 20 and an interval of 200.
    return static_cast<int>(step < 1 ? 10 : step * 10);
}

std::u16string TimeOfDayLabel(std::int64_t tod, int interval) {
    // The remainder plus a day when negative maps any value into 0..86399: -60 becomes 86340,
    // labelled "23:59".
    tod %= 86400;
    if (tod < 0)
        tod += 86400;
    const int hours = static_cast<int>(tod / 3600);
    const int minutes = static_cast<int>(tod % 3600 / 60);
    const int seconds = static_cast<int>(tod % 60);
    // Example: 7200 with interval 3600 gives "02", but with interval 600 it gives "02:00".
    if (tod % 3600 == 0 && interval % 3600 == 0)
        return text::Format("%02d", hours);
    std::u16string label = text::Format("%02d:%02d", hours, minutes);
    if (seconds != 0)
        label += text::Format(":%02d", seconds);
    return label;
}

std::vector<AxisLabel> TimeAxisLabels(std::int64_t t0, std::int64_t span, int interval) {
    std::vector<AxisLabel> labels;
    if (interval <= 0 || span < 0)
        return labels;
    // first is the smallest offset at which t0 + offset is a multiple of interval: t0 79250 with
    // interval 600 gives 550, a label reading "22:10".
    std::int64_t first = (interval - t0 % interval) % interval;
    if (first < 0)
        first += interval;
    for (std::int64_t i = first; i <= span; i += interval)
        labels.push_back({i, TimeOfDayLabel(t0 + i, interval)});
    return labels;
}

namespace {

/// Breaks one line so that every piece is narrower than available: at spaces where possible,
/// inside a word that alone is too wide.
void BreakLongLine(const std::u16string& line, const TextMeasure& measure, int available,
                   std::vector<std::u16string>& out) {
    std::u16string rest = line;
    // Each pass cuts one piece off rest; once what is left is narrower than available, the loop
    // stops and that remainder becomes the last line.
    while (!rest.empty() && measure(rest) >= available) {
        // The longest prefix that fits, preferring one that ends before a space.
        std::size_t fit = 0;
        for (std::size_t n = 1; n <= rest.size(); ++n) {
            if (measure(rest.substr(0, n)) >= available)
                break;
            fit = n;
        }
        if (fit == 0)
            fit = 1; // not even one character fits: never loop without progress
        std::size_t cut = fit;
        if (fit < rest.size()) {
            // rfind from fit also finds a space at position fit itself, just after the longest
            // prefix that fits; a space at 0 is not used, since it would give an empty piece. With
            // five characters fitting, "abc def" is cut at 3 into "abc" and "def".
            const std::size_t space = rest.rfind(u' ', fit);
            if (space != std::u16string::npos && space > 0)
                cut = space;
        }
        out.push_back(rest.substr(0, cut));
        std::size_t next = cut;
        // Spaces at the break are dropped so that the next piece does not start with them.
        while (next < rest.size() && rest[next] == u' ')
            ++next;
        rest = rest.substr(next);
    }
    // An empty line still yields one empty piece, so blank lines reach the joining step.
    if (!rest.empty() || out.empty())
        out.push_back(rest);
}

} // namespace

std::vector<std::u16string> WrapValueLines(const std::u16string& value, const TextMeasure& measure,
                                           int available) {
    std::vector<std::u16string> pieces;
    std::u16string current;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c == u'\r' || c == u'\n') {
            pieces.push_back(current);
            current.clear();
            // CR LF is consumed as one break, while a lone CR or LF makes a break of its own.
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    // The text after the last break is always added, so a value ending in a break gives a final
    // empty piece.
    pieces.push_back(current);

    std::vector<std::u16string> lines;
    for (const auto& piece : pieces) {
        std::vector<std::u16string> broken;
        BreakLongLine(piece, measure, available, broken);
        lines.insert(lines.end(), broken.begin(), broken.end());
    }

    // Joining ignores whether two lines came from an explicit break: "Yes\nNo" becomes "Yes No"
    // when that fits. After a join, i stays put so that the grown line can take the next one too.
    for (std::size_t i = 0; i + 1 < lines.size();) {
        std::u16string joined = lines[i] + u' ' + lines[i + 1];
        if (measure(joined) < available) {
            lines[i] = std::move(joined);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
    return lines;
}

} // namespace report
