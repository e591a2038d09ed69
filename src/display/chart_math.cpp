/*
 * Converts between chart values and pixels, builds the ticks and labels of both axes, picks where
 * a window loaded from a recording starts, and turns a trace into the fewest lines that draw it
 * the same way. The functions keep no state and depend only on their arguments. TimeAxisTicks is
 * built from FirstTimeTick, TimeX, SecondsOfDay and FormatLabel, and ValueAxisTicks from ValueY.
 * LimitAt and IndexAt undo ValueY and PointX for mouse positions. Products are taken in long long
 * so that pixel spans times sample counts stay within range.
 */
#include "display/chart_math.h"

#include "text/utf16.h"

#include <algorithm>
#include <cstdlib>

namespace chart {

namespace {

// Keeps TimeX from dividing by zero: with start == end the span counts as 1.
int Span(int a, int b) {
    return std::max(1, b - a);
}

// Only zero is replaced, so a reversed scale keeps its negative range.
long long NonZero(long long v) {
    return v == 0 ? 1 : v;
}

} // namespace

PlotArea MakePlotArea(int width, int height, int marginLeft) {
    PlotArea area;
    area.left = marginLeft;
    // Example: width 400, height 300, marginLeft 40 gives top 30, bottom 269, right 359.
    area.top = (3 * marginLeft) / 4;
    area.bottom = height - area.top - 1;
    area.right = width - marginLeft - 1;
    return area;
}

int PointX(const PlotArea& area, int k, int n) {
    const long long span = area.right - area.left;
    // Example: left 40, right 360, n 300, k 150 gives 40 + 320 * 150 / 300 = 200.
    return area.left + static_cast<int>((span * k) / std::max(1, n));
}

int ValueY(const PlotArea& area, int v, int min, int max) {
    // Example: top 30, bottom 270, scale 70..100; v 85 and v -85 both give level 15 and y = 270 -
    // 15 * 240 / 30 = 150.
    const long long level = std::llabs(static_cast<long long>(v)) - min;
    const long long height = area.bottom - area.top;
    return area.bottom - static_cast<int>((level * height) / NonZero(max - min));
}

int TimeX(const PlotArea& area, int t, int start, int end) {
    const long long span = area.right - area.left;
    return area.left + static_cast<int>((static_cast<long long>(t - start) * span) /
                                        static_cast<long long>(Span(start, end)));
}

// Example: 1800 gives "30" and 5400 gives "1:30".
std::u16string MinutesLabel(int s) {
    if (s < 3600)
        return text::Format("%d", s / 60);
    return text::Format("%d:%02d", s / 3600, (s % 3600) / 60);
}

// Example: 125 gives ":2:05".
std::u16string SecondsLabel(int s) {
    if (s < 60)
        return text::Format(":%d", s);
    if (s < 3600)
        return text::Format(":%d:%02d", s / 60, s % 60);
    return text::Format("%d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
}

// Example: 3725 gives "1:02:05".
std::u16string BuiltInLabel(int s) {
    if (s < 60)
        return text::Format("%d", s);
    if (s < 3600)
        return text::Format("%d:%02d", s / 60, s % 60);
    return text::Format("%d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
}

std::u16string FormatLabel(LabelFormatter formatter, int seconds) {
    return formatter ? formatter(seconds) : BuiltInLabel(seconds);
}

int SecondsOfDay(long long seconds) {
    constexpr long long kDay = 86400;
    // The second modulo lifts negative input into range: -10 gives -10 + 86400 = 86390.
    return static_cast<int>(((seconds % kDay) + kDay) % kDay);
}

int FirstTimeTick(int start, int step, int offset) {
    if (step < 1)
        return start;
    // The first t >= start with (offset + t) a multiple of step; never more than step - 1 on.
    const long long phase = (static_cast<long long>(offset) + start) % step;
    const long long ahead = (step - (phase < 0 ? phase + step : phase)) % step;
    return static_cast<int>(start + ahead);
}

std::vector<TimeTick> TimeAxisTicks(const PlotArea& area, int start, int end, int step, int offset,
                                    LabelFormatter formatter, const TextWidth& width) {
    std::vector<TimeTick> ticks;
    if (step < 1)
        return ticks;
    int lastX = 0;
    // t is long long so that t += step cannot overflow near the end of int.
    for (long long t = FirstTimeTick(start, step, offset); t < end; t += step) {
        TimeTick tick;
        tick.time = static_cast<int>(t);
        tick.x = TimeX(area, tick.time, start, end);
        std::u16string label = FormatLabel(formatter, SecondsOfDay(offset + t));
        const int w = width(label);
        // lastX starts at 0, so the first label also needs its width of room left of its tick.
        // Ticks without room are still kept, unlabelled.
        if (w + lastX < tick.x) {
            tick.labelled = true;
            tick.label = std::move(label);
            tick.labelWidth = w;
            lastX = tick.x;
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

std::vector<ValueTick> ValueAxisTicks(const PlotArea& area, int min, int max, int step,
                                      int halfTextHeight) {
    std::vector<ValueTick> ticks;
    if (step < 1)
        return ticks;
    // Counts the ticks below max. Example: 70..100 step 5 gives range 29 and count 6 (70..95);
    // 30..255 step 15 gives 15 ticks (30..240).
    const int range = max - min - 1;
    const int count = range / step + (range % step != 0 ? 1 : 0);
    // Large enough that the first tick never counts as too close to a label below it.
    int lastY = 100000;
    int value = min;
    int y = area.bottom;
    for (int i = 0; i < count; ++i) {
        ValueTick tick;
        tick.y = y;
        tick.value = value;
        tick.labelled = !(lastY < y + 2 * halfTextHeight || y < area.top + 2 * halfTextHeight);
        if (tick.labelled)
            lastY = y;
        ticks.push_back(tick);
        value += step;
        // Each further tick is placed with ValueY, so ticks line up with plotted values.
        y = ValueY(area, value, min, max);
    }
    return ticks;
}

int LimitAt(const PlotArea& area, int y, int min, int max) {
    const double height = area.bottom == area.top ? 1.0 : double(area.bottom - area.top);
    // Inverse of ValueY. Example: y 150 on the area above gives 70 + 30 * 120 / 240 + 0.5 = 85.5,
    // which truncates to 85.
    const int level =
        static_cast<int>(min + (double(max - min) * double(area.bottom - y)) / height + 0.5);
    return std::clamp(level, std::min(min, max), std::max(min, max));
}

int IndexAt(const PlotArea& area, int x, int n) {
    const double width = area.right == area.left ? 1.0 : double(area.right - area.left);
    return static_cast<int>((double(n) * double(x - area.left)) / width + 0.5);
}

int SideOf(const PlotArea& area, int x) {
    if (x < area.left)
        return -1;
    if (x > area.right)
        return 1;
    return 0;
}

int WindowStart(long long chartStart, long long delta, long long length, std::uint32_t count32,
                std::uint32_t capacity32, bool followEnd) {
    const long long count = count32;
    const long long capacity = capacity32;
    long long start = chartStart + delta;
    // A device window, or a start before the recording, goes back to sample 0. When the store
    // holds fewer than count samples, it goes to the oldest sample still held.
    if (followEnd || start < 0) {
        start = 0;
        if (capacity < count)
            start = count - capacity;
    }
    if (!followEnd) {
        // Example: start 600, length 600, count 1000 gives start 400, so the window ends at the
        // newest sample.
        if (count <= start + length) {
            start = count - length;
            if (capacity < length)
                start = count - capacity;
        }
    } else {
        if (start + length < count) {
            start = count - length;
            if (capacity < length)
                start = count - capacity;
        }
        // Keeps a device window inside the store's capacity.
        if (capacity < length + start)
            start = capacity - length;
    }
    return static_cast<int>(std::max(start, 0LL));
}

void BuildTraceSegments(const ChartPoint* points, const int* values, int count,
                        std::vector<TraceSegment>& out) {
    out.clear();
    if (count < 2)
        return;
    // The open pixel column of the current stretch of one colour.
    bool invalid = values[1] < 0;
    // The first colour is taken from segment 1, so the first stretch does not count as a colour
    // change.
    ChartPoint last = points[0];
    int minY = last.y;
    int maxY = last.y;
    auto closeColumn = [&] {
        // A column with a single y adds no line.
        if (minY < maxY)
            out.push_back({invalid, {last.x, minY}, {last.x, maxY}});
    };
    for (int k = 1; k < count; ++k) {
        const bool segmentInvalid = values[k] < 0;
        const ChartPoint& p = points[k];
        if (segmentInvalid != invalid) {
            // A new colour starts at the end of the previous segment.
            closeColumn();
            invalid = segmentInvalid;
            // The new colour's column starts from the shared point only. The old colour's y range
            // stays out of it.
            minY = maxY = last.y;
        }
        // Example: (10,50), (10,40), (11,45), all valid, give a vertical line (10,40)-(10,50) and
        // then the line (10,40)-(11,45). The last column holds one y and adds nothing.
        if (p.x != last.x) {
            closeColumn();
            out.push_back({invalid, last, p});
            minY = maxY = p.y;
        } else {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        last = p;
    }
    closeColumn();
}

} // namespace chart
