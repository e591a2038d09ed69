#pragma once

// Windowless arithmetic of the trend chart: pixel mapping, axis ticks and labels, the time-axis
// label formatters, mouse positions to values, and the start of a window loaded from a
// recording. Every division truncates toward zero unless a function says otherwise.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chart {

/// A pixel position.
struct ChartPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const ChartPoint& o) const { return !(*this == o); }
};

/// The plot rectangle of a chart in pixels: x from left to right, y from top to bottom.
struct PlotArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// Plot area of a width x height chart with left margin marginLeft: top margin is
/// 3 * marginLeft / 4, bottom = height - top - 1, right = width - marginLeft - 1.
PlotArea MakePlotArea(int width, int height, int marginLeft);

/// Lowest value that counts as a reading; anything below is a missing second.
constexpr int kLowestReading = 35;

/// x of point k of a window of n samples (n below 1 counts as 1).
int PointX(const PlotArea& area, int k, int n);
/// y of value v on a scale min..max; a negative v (a held level) is placed at |v|.
int ValueY(const PlotArea& area, int v, int min, int max);
/// x of time t (seconds) in the window start..end (a span below 1 counts as 1).
int TimeX(const PlotArea& area, int t, int start, int end);

/// Text of a time-axis label for a time of day in seconds (0..86399).
using LabelFormatter = std::u16string (*)(int seconds);

/// Minutes style: "%d" minutes below an hour, "%d:%02d" hours and minutes from an hour on.
std::u16string MinutesLabel(int seconds);
/// Seconds style: ":%d", ":%d:%02d" (minutes, seconds), "%d:%02d:%02d" from an hour on.
std::u16string SecondsLabel(int seconds);
/// Labels used when no formatter is set: "%d", "%d:%02d", "%d:%02d:%02d".
std::u16string BuiltInLabel(int seconds);
/// formatter(seconds), or BuiltInLabel(seconds) when formatter is null.
std::u16string FormatLabel(LabelFormatter formatter, int seconds);

/// Seconds modulo one day, always in 0..86399.
int SecondsOfDay(long long seconds);

/// Width in pixels of a text, as the drawing context measures it.
using TextWidth = std::function<int(const std::u16string&)>;

/// One tick of the time axis.
struct TimeTick {
    int x = 0;    ///< pixel column of the tick
    int time = 0; ///< window position in seconds
    bool labelled = false;
    std::u16string label; ///< text (set only when labelled)
    int labelWidth = 0;   ///< width of label in pixels (set only when labelled)
};

/// First tick time at or after start where (offset + t) is a multiple of step, searching at
/// most step seconds; start itself when step is below 1.
int FirstTimeTick(int start, int step, int offset);

/// Ticks of the time axis of the window start..end (end exclusive) every step seconds,
/// labelled with formatter((offset + t) mod 86400) unless the label would reach back to the
/// previous label (w + last x >= x); no ticks when step is below 1.
std::vector<TimeTick> TimeAxisTicks(const PlotArea& area, int start, int end, int step, int offset,
                                    LabelFormatter formatter, const TextWidth& width);

/// One tick of a value axis.
struct ValueTick {
    int y = 0;
    int value = 0;
    bool labelled = false;
};

/// Ticks of a value axis min..max every step, from min at the bottom, without the top value
/// (always labelled, drawn separately); a label needs 2 * halfTextHeight of room above the
/// previous label and below the plot top. No ticks when step is below 1.
std::vector<ValueTick> ValueAxisTicks(const PlotArea& area, int min, int max, int step,
                                      int halfTextHeight);

/// Limit level under row y on the scale min..max: rounded in floating point, then clamped.
int LimitAt(const PlotArea& area, int y, int min, int max);
/// Window index under column x of a window of n samples, rounded in floating point.
int IndexAt(const PlotArea& area, int x, int n);

/// Which side of the plot x lies: -1 left of it, 1 right of it, 0 on or inside its edges.
int SideOf(const PlotArea& area, int x);

/// Start of a window of length seconds loaded from a recording of count samples in a store of
/// the given capacity, asked at chartStart + delta. A review window (followEnd false) never runs
/// past the end of the recording; a device window (followEnd true) always ends at the newest
/// sample. Never negative.
int WindowStart(long long chartStart, long long delta, long long length, std::uint32_t count,
                std::uint32_t capacity, bool followEnd);

/// One line of a drawn trace.
struct TraceSegment {
    bool invalid = false; ///< drawn grey: it ends on a missing second
    ChartPoint from;
    ChartPoint to;
};

/// The lines that draw the trace through points[0..count-1], segment k (from point k - 1 to k)
/// being invalid when values[k] < 0, with the same coverage and the same order of colours as
/// drawing every segment: within a stretch of one colour, the segments inside one pixel
/// column become a single vertical line from the column's lowest to its highest point, so a
/// long window needs about two lines per column instead of one per sample. Segments of zero
/// length draw nothing and are left out. out is reused.
void BuildTraceSegments(const ChartPoint* points, const int* values, int count,
                        std::vector<TraceSegment>& out);

} // namespace chart
