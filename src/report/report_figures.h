#pragma once

#include "recording/sample_store.h"
#include "report/page_layout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RecordingHeader;

// The figures and texts of the report pages, computed without a window.

namespace report {

/// One row of the event data table.
struct EventTableRow {
    std::u16string label;
    std::u16string desat; ///< desaturation column, padded to 5 characters; empty for headings
    std::u16string pulse; ///< pulse column, padded; empty for headings and SpO2-only rows
    bool heading = false;
};
/// The event data table: "Event Data", "%SpO2 Data" and "Pulse Data" sections. Figures that
/// are not available read "----".
std::vector<EventTableRow> EventDataRows(const CSampleStore& store);

/// A row of the events-by-level or time-below-level table.
struct LevelRow {
    std::u16string label; ///< "  99 - 95" or "  100"
    std::u16string value; ///< padded to 5 characters
};
/// For v = 100, 95, ..., 35: desaturation events whose lowest value lies in v-5 .. v-1.
std::vector<LevelRow> EventsByLevelRows(const CSampleStore& store);
/// For v = 100, 95, ..., 35: % of the seconds below 101 that lie below v, or "----".
std::vector<LevelRow> TimeBelowLevelRows(const CSampleStore& store);

/// For v = 100, 99, ..., 30: seconds below v x 100 / seconds below 100, truncated; 0 when no
/// second is below 100.
std::array<int, 71> TimeBelowHistogram(const CSampleStore& store);
/// For v = 95, 90, ..., 30: desaturation events whose lowest value lies in [v, v + 5).
std::array<int, 14> EventBandHistogram(const CSampleStore& store);
/// Vertical scale of the events histogram: desaturation events below 100 rounded up to a
/// multiple of 100 above 100, of 10 above 10, else 10.
int EventScaleMaximum(const CSampleStore& store);

/// The texts of the common header.
struct HeaderTexts {
    std::u16string title; ///< "SpO2 Report --- " and the type's title
    std::u16string name;
    std::u16string age, sex, height, weight;
    std::u16string date;     ///< first 8 characters of the start time text
    std::u16string time;     ///< the start time text from its ninth character
    std::u16string duration; ///< sample count as hh:mm:ss
    std::u16string analysed; ///< sample count less excluded seconds, as hh:mm:ss
    std::u16string comments;
};
HeaderTexts MakeHeaderTexts(int reportType, const RecordingHeader& header,
                            const CSampleStore& store);
/// Title of report type: texts 10045..10048, or the undefined-report text.
std::u16string ReportTitle(int reportType);

/// A point of a trace, logical units.
struct TracePoint {
    int x = 0;
    int y = 0;
    bool operator==(const TracePoint& o) const { return x == o.x && y == o.y; }
};
/// Connected points of a trace; held lines continue a missing value at the previous height.
struct TracePolyline {
    bool held = false;
    std::vector<TracePoint> points;
};
/// The trace of series over sample range first .. last (ending at the series' end) in box,
/// scaled between minimum and maximum (values clamped to minimum .. maximum - 1).
/// Without holdMissing a segment is drawn only between two values above 0; with it a value of
/// 0 continues at the previous height as a held line. Points that share an x are reduced to
/// their first, lowest, highest and last, so the lines stay few for long recordings; every line
/// keeps at least two points (both the same when it covers a single pixel).
std::vector<TracePolyline> BuildTrace(const std::vector<std::int32_t>& series, std::int64_t first,
                                      std::int64_t last, const PageRect& box, int minimum,
                                      int maximum, bool holdMissing);
/// y of value in box scaled between minimum and maximum (clamped as in BuildTrace).
int ValueY(int value, const PageRect& box, int minimum, int maximum);

/// A horizontal stretch, logical units.
struct Span {
    int x = 0;
    int width = 0;
    bool operator==(const Span& o) const { return x == o.x && width == o.width; }
};
/// Bars of events (start -> length) over range first .. last in a band at left, width wide:
/// x = left + width x (start - first) / (last - first), width x length / (last - first) wide
/// but at least minWidth, clipped to the band.
std::vector<Span> EventBars(const std::map<std::int32_t, std::int32_t>& events, std::int64_t first,
                            std::int64_t last, int left, int width, int minWidth);
/// Excluded segments (start -> length) within first .. last as stretches of a box.
std::vector<Span> ExcludedSpans(const SegmentMap& segments, std::int64_t first, std::int64_t last,
                                int left, int width);

/// Grid step of a strip for a display range of width |maximum - minimum|.
int GridStep(int minimum, int maximum);

} // namespace report
