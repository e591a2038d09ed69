#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// Texts and numbers of the report pages that need no window: figure formatting, the localised
// formats with numbers, time labels and line wrapping.

namespace report {

/// Text of a figure that is not available.
extern const std::u16string kNotAvailable; // "----"

/// value as "%3.1f" with a '.' whatever the locale.
std::u16string FormatFixed1(double value);
/// FormatFixed1, or "----" when value is empty.
std::u16string FigureText(const std::optional<double>& value);
/// "%d", or "----" when value is empty.
std::u16string FigureText(const std::optional<int>& value);
/// text with leading spaces up to width characters (table numbers line up on the right).
std::u16string PadLeft(const std::u16string& text, std::size_t width = 5);

/// Formats a printf-style text whose conversions are all "%d" (with optional flags and width)
/// or "%%". Returns false, leaving out alone, when the text has another conversion or a number
/// of "%d" other than args.size().
bool FormatInts(const std::u16string& format, std::initializer_list<int> args, std::u16string& out);
/// Localised text id filled with args; a translation whose conversions do not fit falls back to
/// the English text, so that a language file can never misuse the arguments.
std::u16string TextWithInts(int id, std::initializer_list<int> args);

/// Seconds as "%02d:%02d:%02d" (hours may exceed 23); negative counts as 0.
std::u16string FormatHms(std::int64_t seconds);

/// Time of day, seconds, of a "%m/%d/%y %H:%M:%S" start time text: hours, minutes and seconds
/// from its characters 10-11, 13-14 and 16-17 (counted from 1). A missing or non-digit field
/// counts as 0; the result is taken modulo a day.
int StartTimeOfDay(const std::u16string& startTime);

/// Label interval of the graphic summary's time axis, seconds, for a recording of count
/// samples.
int SummaryLabelInterval(std::int64_t count);
/// Label interval of a strip's time axis, seconds: (span / 60) x 10, at least 10.
int StripLabelInterval(std::int64_t span);

/// A time-axis label: offset in samples from the range start and its text.
struct AxisLabel {
    std::int64_t offset = 0;
    std::u16string text;
};
/// Label text of time of day tod (seconds, taken modulo a day): "%02d" hours when tod and
/// interval are whole hours, else "%02d:%02d" hours and minutes, then ":%02d" seconds unless 0.
std::u16string TimeOfDayLabel(std::int64_t tod, int interval);
/// The labels of a time axis over offsets 0 .. span (inclusive) whose time t0 + offset is a
/// multiple of interval. interval <= 0 gives none.
std::vector<AxisLabel> TimeAxisLabels(std::int64_t t0, std::int64_t span, int interval);

/// Width of a text in the value font, in the units of available.
using TextMeasure = std::function<int(const std::u16string&)>;
/// Lines of a label-and-value block: value split at carriage returns and line feeds (CR LF
/// counts as one break); a line wider than available is broken at spaces, or inside a word
/// that alone is too wide; then neighbouring lines are joined with a space as long as the
/// joined line is narrower than available. An empty value gives one empty line.
std::vector<std::u16string> WrapValueLines(const std::u16string& value, const TextMeasure& measure,
                                           int available);

} // namespace report
