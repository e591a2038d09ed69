/*
 * Turns a sample store's statistics and a recording header into the rows, texts and histograms
 * that a report prints, and turns sample series and event maps into page coordinates. Table
 * figures come from store getters and are right-aligned with PadLeft. Traces and bars map sample
 * indices into a box with ScaleOffset, so that first..last spans the box width, and map values
 * with ValueY. BuildTrace splits a series into polylines at missing values or, with holdMissing,
 * into drawn and held stretches. Reduce then thins each polyline to at most four points per pixel
 * column.
 */
#include "report/report_figures.h"

#include "analysis/event_detector.h"
#include "i18n/texts.h"
#include "recording/recording_header.h"
#include "report/page_count.h"
#include "report/report_inputs.h"
#include "report/report_text.h"
#include "text/utf16.h"

#include <algorithm>

namespace report {

AnalysisParameters CurrentAnalysisParameters() {
    AnalysisParameters p;
    GetDesatParameters(p.desatDrop, p.desatDuration);
    GetPulseParameters(p.pulseChange, p.pulseDuration);
    return p;
}

namespace {

std::u16string Count(long long value) {
    return PadLeft(text::FromUtf8(std::to_string(value)));
}
std::u16string Figure(const std::optional<double>& value) {
    return PadLeft(FigureText(value));
}
std::u16string Figure(const std::optional<int>& value) {
    return PadLeft(FigureText(value));
}
std::u16string Fixed(double value) {
    return PadLeft(FormatFixed1(value));
}

} // namespace

std::vector<EventTableRow> EventDataRows(const CSampleStore& store) {
    const EventFigures desat = store.GetDesatFigures();
    const EventFigures pulse = store.GetPulseFigures();
    const int level = store.GetCriteriaLevel();
    std::optional<double> pulseAdjusted = pulse.adjustedIndex;
    // Both adjusted indices are unavailable when every second lacks SpO2.
    if (!desat.adjustedIndex)
        pulseAdjusted.reset();
    // Rows flagged true are section headings with empty cells; the SpO2-only rows leave the pulse
    // cell empty.
    return {
        {GetText(10064), {}, {}, true},
        {GetText(10065), Count(desat.events), Count(pulse.events), false},
        {GetText(10066), Fixed(desat.timeInEventsMin), Fixed(pulse.timeInEventsMin), false},
        {GetText(10067), Figure(desat.avgEventDurationS), Figure(pulse.avgEventDurationS), false},
        {GetText(10068), Figure(desat.index), Figure(pulse.index), false},
        {GetText(10069), Figure(desat.artifactPct), Figure(pulse.artifactPct), false},
        {GetText(10070), Figure(desat.adjustedIndex), Figure(pulseAdjusted), false},
        {GetText(10071), {}, {}, true},
        {GetText(10072), Figure(store.GetAverageSpO2()), {}, false},
        {TextWithInts(10073, {level}),
         Fixed(store.GetSecondsInEventsBelowLevel(level) / 60.0),
         {},
         false},
        {TextWithInts(10074, {level}), Count(store.GetDesatEventsBelowLevel(level)), {}, false},
        {GetText(10075), Figure(store.GetLowestSpO2()), {}, false},
        {GetText(10076), Figure(store.GetAverageLowSpO2(100)), {}, false},
        {TextWithInts(10077, {level}), Figure(store.GetAverageLowSpO2(level)), {}, false},
        {GetText(10078), {}, {}, true},
        {GetText(10079), Figure(store.GetAveragePulse()), {}, false},
        {GetText(10080), Figure(store.GetLowestPulse()), {}, false},
    };
}

std::vector<LevelRow> EventsByLevelRows(const CSampleStore& store) {
    std::vector<LevelRow> rows;
    // Fourteen 5-point bands, labelled from "99 - 95" for v 100 down to "34 - 30" for v 35;
    // GetEventsInBand gets the band's upper bound v.
    for (int v = 100; v >= 35; v -= 5)
        rows.push_back(
            {text::Format("  %2d - %2d", v - 1, v - 5), Count(store.GetEventsInBand(v))});
    return rows;
}

std::vector<LevelRow> TimeBelowLevelRows(const CSampleStore& store) {
    std::vector<LevelRow> rows;
    for (int v = 100; v >= 35; v -= 5)
        rows.push_back({text::Format("  %3d", v), Figure(store.GetTimeBelowLevelPct(v))});
    return rows;
}

std::array<int, 71> TimeBelowHistogram(const CSampleStore& store) {
    std::array<int, 71> values{};
    // Seconds below 100 are the base of the percentages; with none, every bar is 0 instead of a
    // division by zero.
    const long long all = store.GetSecondsBelowLevel(100);
    for (int i = 0; i < 71; ++i) {
        const int v = 100 - i;
        // values[0] is level 100 and values[70] is level 30, truncated: 600 of 1200 seconds below
        // 90 give values[10] = 50.
        values[i] = all > 0 ? static_cast<int>(store.GetSecondsBelowLevel(v) * 100LL / all) : 0;
    }
    return values;
}

std::array<int, 14> EventBandHistogram(const CSampleStore& store) {
    std::array<int, 14> counts{};
    for (int i = 0; i < 14; ++i) {
        // Bar i is the difference of two cumulative counts, the events below v + 5 less those
        // below v: i 0 covers 95..99 and i 13 covers 30..34.
        const int v = 95 - 5 * i;
        counts[i] = store.GetDesatEventsBelowLevel(v + 5) - store.GetDesatEventsBelowLevel(v);
    }
    return counts;
}

int EventScaleMaximum(const CSampleStore& store) {
    const int events = store.GetDesatEventsBelowLevel(100);
    // Above 100 events the scale rounds up to a hundred, above 10 to a ten, else it is 10: 123
    // events give 200, and 37 give 40.
    if (events > 100)
        return (events + 99) / 100 * 100;
    if (events > 10)
        return (events + 9) / 10 * 10;
    return 10;
}

std::u16string ReportTitle(int reportType) {
    // Types 0..3 map onto four consecutive texts; any other type gets a separate fallback title.
    if (reportType >= kSummaryReport && reportType <= kFullStudyReport)
        return GetText(10045 + reportType);
    return GetText(10049);
}

HeaderTexts MakeHeaderTexts(int reportType, const RecordingHeader& header,
                            const CSampleStore& store) {
    HeaderTexts t;
    t.title = GetText(10044) + ReportTitle(reportType);
    t.name = header.name;
    t.age = text::Format("%d", header.age);
    t.sex = header.sex == RecordingHeader::kSexMale     ? GetText(10054)
            : header.sex == RecordingHeader::kSexFemale ? GetText(10055)
                                                        : std::u16string();
    t.height = text::Format("%d", header.height);
    t.weight = text::Format("%d", header.weight);
    // The date is the first eight characters of the start text and the time is the rest, empty
    // when the text is no longer.
    t.date = header.startTime.substr(0, 8);
    t.time = header.startTime.size() > 8 ? header.startTime.substr(8) : std::u16string();
    const std::int64_t count = store.GetCount();
    std::int64_t excluded = 0;
    // Analysed time is the sample count less the lengths of all excluded segments, floored at 0.
    for (const auto& [start, length] : store.GetExcludedSegments())
        excluded += length;
    t.duration = FormatHms(count);
    t.analysed = FormatHms(std::max<std::int64_t>(0, count - excluded));
    t.comments = header.comments;
    return t;
}

int ValueY(int value, const PageRect& box, int minimum, int maximum) {
    // An empty or inverted range is widened to one step, so the scale never divides by zero, and
    // values are clamped to minimum..maximum-1: a box at y 100 with height 200, range 0..100 and
    // value 50 gives 300 - 100 = 200.
    if (maximum <= minimum)
        maximum = minimum + 1;
    value = std::clamp(value, minimum, maximum - 1);
    return box.Bottom() - ScaleOffset(value - minimum, box.height, maximum - minimum);
}

namespace {

/// Points that share an x reduced to the first, lowest, highest and last, in their order.
std::vector<TracePoint> Reduce(const std::vector<TracePoint>& points) {
    std::vector<TracePoint> out;
    out.reserve(points.size());
    auto push = [&out](const TracePoint& p) {
        // Consecutive equal points are dropped, so a group whose first, extreme and last points
        // coincide adds a single point.
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    };
    for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i;
        std::size_t low = i, high = i;
        while (j < points.size() && points[j].x == points[i].x) {
            if (points[j].y < points[low].y)
                low = j;
            if (points[j].y > points[high].y)
                high = j;
            ++j;
        }
        push(points[i]);
        // Low and high are pushed in index order, so the polyline keeps the order in which the
        // series reached them.
        push(points[std::min(low, high)]);
        push(points[std::max(low, high)]);
        push(points[j - 1]);
        i = j;
    }
    // A line whose points all fall on one pixel is still a line (a dot of the pen's width):
    // a polyline needs two points to be drawn at all.
    if (out.size() == 1 && points.size() > 1)
        out.push_back(out.front());
    return out;
}

} // namespace

std::vector<TracePolyline> BuildTrace(const std::vector<std::int32_t>& series, std::int64_t first,
                                      std::int64_t last, const PageRect& box, int minimum,
                                      int maximum, bool holdMissing) {
    std::vector<TracePolyline> lines;
    const std::int64_t span = last - first;
    // end stops at the series' last index, so a span running past the data draws only what exists,
    // while x still scales over the full span.
    const std::int64_t end =
        std::min<std::int64_t>(last, static_cast<std::int64_t>(series.size()) - 1);
    // Nothing is drawn for a negative start, an empty span, or fewer than two samples in range.
    if (first < 0 || span <= 0 || end <= first)
        return lines;
    auto x = [&](std::int64_t i) { return box.x + ScaleOffset(i - first, box.width, span); };
    auto y = [&](std::int32_t v) { return ValueY(v, box, minimum, maximum); };

    // A value of 0 or less counts as missing.
    bool havePrevious = series[first] > 0;
    int previousY = havePrevious ? y(series[first]) : 0;
    for (std::int64_t i = first; i < end; ++i) {
        const std::int32_t from = series[i], to = series[i + 1];
        const TracePoint start{x(i), previousY};
        bool drawn = false, held = false;
        TracePoint stop{};
        if (to > 0) {
            stop = {x(i + 1), y(to)};
            // With holdMissing, the start is the last present level, which may lie before a gap;
            // otherwise both ends must be present.
            drawn = holdMissing ? havePrevious : from > 0;
        } else if (holdMissing && havePrevious) {
            stop = {x(i + 1), previousY};
            drawn = held = true;
        }
        if (drawn) {
            // A new polyline starts when the kind changes between drawn and held or when the path
            // broke, so held stretches can be drawn apart.
            if (lines.empty() || lines.back().held != held ||
                !(lines.back().points.back() == start))
                lines.push_back({held, {start}});
            lines.back().points.push_back(stop);
        }
        if (to > 0) {
            previousY = y(to);
            havePrevious = true;
        } else if (!holdMissing) {
            havePrevious = false;
        }
    }
    for (auto& line : lines)
        line.points = Reduce(line.points);
    return lines;
}

std::vector<Span> EventBars(const std::map<std::int32_t, std::int32_t>& events, std::int64_t first,
                            std::int64_t last, int left, int width, int minWidth) {
    std::vector<Span> bars;
    const std::int64_t span = last - first;
    if (span <= 0 || width <= 0)
        return bars;
    for (const auto& [start, length] : events) {
        // Events wholly outside first..last are skipped; one ending exactly at first still passes.
        if (start >= last || static_cast<std::int64_t>(start) + length < first)
            continue;
        int x = left + ScaleOffset(start - first, width, span);
        // Short events get at least minWidth before the bar is clipped to the band: first 0, last
        // 3600, width 1800 and an event at 1800 lasting 4 s give x = left + 900 and width max(2,
        // minWidth).
        int w = std::max(ScaleOffset(length, width, span), minWidth);
        int right = x + w;
        x = std::max(x, left);
        right = std::min(right, left + width);
        if (right > x)
            bars.push_back({x, right - x});
    }
    return bars;
}

std::vector<Span> ExcludedSpans(const SegmentMap& segments, std::int64_t first, std::int64_t last,
                                int left, int width) {
    std::vector<Span> spans;
    const std::int64_t span = last - first;
    if (span <= 0)
        return spans;
    for (const auto& [start, length] : segments) {
        // Each segment is clipped to first..last before scaling, and a visible one is at least 1
        // unit wide.
        const std::int64_t from = std::max<std::int64_t>(start, first);
        const std::int64_t to =
            std::min<std::int64_t>(static_cast<std::int64_t>(start) + length, last);
        if (to <= from)
            continue;
        const int x = left + ScaleOffset(from - first, width, span);
        const int right = left + ScaleOffset(to - first, width, span);
        spans.push_back({x, std::max(right - x, 1)});
    }
    return spans;
}

int GridStep(int minimum, int maximum) {
    // The step depends only on the range's size, not its order: 0..100 gives d 100 and a step of
    // 20.
    const int d = maximum > minimum ? maximum - minimum : minimum - maximum;
    if (d < 30)
        return 5;
    if (d < 100)
        return 10;
    if (d < 200)
        return 20;
    return 50;
}

} // namespace report
