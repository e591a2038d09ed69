#pragma once

#include <string>

namespace frame {

/// The two time-axis label styles of the trend chart.
enum class LabelStyle { Seconds, Minutes };

/// Label style and grid step (seconds) of a trend window.
struct TimeScale {
    LabelStyle style;
    int step;
};

/// The time scale of a window of length seconds; all data is passed as its sample count.
TimeScale ChooseTimeScale(int length);

/// The time-scale buttons; Manual stands for every length without its own button.
enum class ScaleButton { OneMinute, TenMinutes, OneHour, Manual };

/// The button marked for a stored window length (seconds, -1 = all data).
ScaleButton MarkedScaleButton(int length);

/// Seconds since midnight of a recording's start text ("%m/%d/%y %H:%M:%S"): the two characters
/// at 9, 12 and 15 read as hours, minutes and seconds, each 0 when it does not read as a number.
int TimeOffsetFromStartText(const std::u16string& startText);

} // namespace frame
