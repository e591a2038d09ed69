#pragma once

#include <string>

namespace frame {

/// The two time-axis label styles of the trend chart.
enum class LabelStyle { Seconds, Minutes };

/// A trend window: its length, label style and grid step, in seconds.
struct TimeScale {
    int length;
    LabelStyle style;
    int step;
};

/// The window for a requested length in seconds; -1 (all data) spans sampleCount seconds and
/// always takes the minutes style.
TimeScale ChooseTimeScale(int length, int sampleCount = 0);

/// The time-scale buttons; Manual stands for every length without its own button.
enum class ScaleButton { OneMinute, TenMinutes, OneHour, Manual };

/// The button marked for a stored window length (seconds, -1 = all data).
ScaleButton MarkedScaleButton(int length);

/// Seconds since midnight of a recording's start text ("%m/%d/%y %H:%M:%S"): the two characters
/// at 9, 12 and 15 read as hours, minutes and seconds, each 0 when it does not read as a number.
int TimeOffsetFromStartText(const std::u16string& startText);

} // namespace frame
