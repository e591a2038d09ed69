/*
 * Tests for the report figure functions, each reading a CSampleStore after Analyse has run on its
 * per-second pulse and SpO2 samples. Table values are right-aligned five-character texts, with "
 * ----" where a figure has no value. Level rows and histograms count time and events per SpO2
 * band. MakeHeaderTexts turns the recording header and the store into printable header fields. The
 * geometry helpers map samples, events and excluded segments into page coordinates. MakeStore
 * builds recordings whose events are known exactly, so expected counts and minutes can be worked
 * out by hand.
 */
#include "recording/recording_header.h"
#include "report/report_figures.h"
#include "text/utf16.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

/// count seconds of SpO2 97 / pulse 70 with a desaturation event (97 down to 87 in ten steps,
/// then 95) starting every 250 s from second 100.
CSampleStore MakeStore(int count, int events, int zeroSpO2From = -1, int zeroSpO2Count = 0) {
    CSampleStore store;
    std::vector<int> spo2(count, 97);
    for (int e = 0; e < events; ++e) {
        // Events start at 100, 350, 600 and so on. With 12 events the last starts at 2850 and ends
        // at 2861, before the zero SpO2 span from 3000 used below.
        const int start = 100 + 250 * e;
        // An event too close to the end is cut short instead of writing past the vector.
        for (int k = 1; k <= 10 && start + k < count; ++k)
            spo2[start + k] = 97 - k;
        if (start + 11 < count)
            spo2[start + 11] = 95;
    }
    // Zero marks a second without an SpO2 reading. zeroSpO2From is only read when zeroSpO2Count is
    // above zero.
    for (int i = 0; i < zeroSpO2Count; ++i)
        spo2[zeroSpO2From + i] = 0;
    for (int i = 0; i < count; ++i)
        store.AppendSample(70, static_cast<std::uint8_t>(spo2[i]));
    // The figure functions read the analysis results, so Analyse must run before any of them.
    store.Analyse();
    return store;
}

// Keys the rows by label. A later row with the same label replaces an earlier one.
std::map<std::u16string, EventTableRow> ByLabel(const std::vector<EventTableRow>& rows) {
    std::map<std::u16string, EventTableRow> map;
    for (const auto& row : rows)
        map[row.label] = row;
    return map;
}

} // namespace

TEST(ReportFigures, EventTableOfAnEmptyRecordingShowsDashes) {
    CSampleStore store;
    store.Analyse();
    const auto rows = EventDataRows(store);
    // Seventeen rows, with the heading row first.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_TRUE(rows[0].heading);
    EXPECT_EQ(rows[0].label, u"Event Data");
    const auto t = ByLabel(rows);
    EXPECT_EQ(t.at(u"Total Events").desat, u"    0");
    EXPECT_EQ(t.at(u"Time In Events(min)").pulse, u"  0.0");
    for (const char16_t* label :
         {u"Avg. Event Dur.(sec)", u"Index (1/hr)", u"% Artifact", u"Adjusted Index (1/hr)"}) {
        EXPECT_EQ(t.at(label).desat, u" ----") << text::ToUtf8(label);
        EXPECT_EQ(t.at(label).pulse, u" ----") << text::ToUtf8(label);
    }
    for (const char16_t* label :
         {u"Basal SpO2(%)", u"Minimum SpO2(%)", u"Avg. Low SpO2(%)", u"Avg. Low SpO2 < 88%",
          u"Avg Pulse Rate(bpm)", u"Low Pulse Rate(bpm)"})
        EXPECT_EQ(t.at(label).desat, u" ----") << text::ToUtf8(label);
    // Time and counts below 88% show zero rather than dashes, even with no samples.
    EXPECT_EQ(t.at(u"Time(min) < 88%").desat, u"  0.0");
    EXPECT_EQ(t.at(u"Events < 88%").desat, u"    0");

    for (const auto& row : TimeBelowLevelRows(store))
        EXPECT_EQ(row.value, u" ----");
    for (int v : TimeBelowHistogram(store))
        EXPECT_EQ(v, 0);
    // An empty recording still gets a scale maximum of 10. Twelve events in one band raise it to
    // 20 below.
    EXPECT_EQ(EventScaleMaximum(store), 10);
}

TEST(ReportFigures, EventTableFigures) {
    // No events: counts 0, durations not available, indices 0.0.
    auto t = ByLabel(EventDataRows(MakeStore(3600, 0)));
    EXPECT_EQ(t.at(u"Total Events").desat, u"    0");
    EXPECT_EQ(t.at(u"Total Events").pulse, u"    0");
    EXPECT_EQ(t.at(u"Avg. Event Dur.(sec)").desat, u" ----");
    EXPECT_EQ(t.at(u"Avg. Event Dur.(sec)").pulse, u" ----");
    EXPECT_EQ(t.at(u"Index (1/hr)").desat, u"  0.0");
    EXPECT_EQ(t.at(u"Basal SpO2(%)").desat, u" 97.0");
    EXPECT_EQ(t.at(u"Minimum SpO2(%)").desat, u"   97");
    EXPECT_EQ(t.at(u"Low Pulse Rate(bpm)").desat, u"   70");

    // Twelve events in an hour with 600 seconds without SpO2.
    CSampleStore store = MakeStore(3600, 12, 3600 - 600, 600);
    ASSERT_EQ(store.GetDesatEventCount(), 12u);
    t = ByLabel(EventDataRows(store));
    EXPECT_EQ(t.at(u"Total Events").desat, u"   12");
    // Twelve events of 10 s make 120 s, or 2.0 min, an average of 10.0 s, and 12 events per hour
    // of recording.
    EXPECT_EQ(t.at(u"Time In Events(min)").desat, u"  2.0");
    EXPECT_EQ(t.at(u"Avg. Event Dur.(sec)").desat, u" 10.0");
    EXPECT_EQ(t.at(u"Index (1/hr)").desat, u" 12.0");
    // 600 of 3600 seconds have no SpO2, which is 16.7%. The adjusted index counts 12 events over
    // the remaining 3000 s, giving 12 * 3600 / 3000 = 14.4.
    EXPECT_EQ(t.at(u"% Artifact").desat, u" 16.7");
    EXPECT_EQ(t.at(u"% Artifact").pulse, u"  0.0");
    EXPECT_EQ(t.at(u"Adjusted Index (1/hr)").desat, u" 14.4");
    EXPECT_EQ(t.at(u"Events < 88%").desat, u"   12");
    EXPECT_EQ(t.at(u"Minimum SpO2(%)").desat, u"   87");
    EXPECT_EQ(t.at(u"Avg. Low SpO2(%)").desat, u" 87.0");
    // The average low SpO2 row has no pulse column, so its pulse text stays empty.
    EXPECT_TRUE(t.at(u"Avg. Low SpO2(%)").pulse.empty());

    // Every second without SpO2: both adjusted indices are unavailable.
    t = ByLabel(EventDataRows(MakeStore(100, 0, 0, 100)));
    EXPECT_EQ(t.at(u"Adjusted Index (1/hr)").desat, u" ----");
    EXPECT_EQ(t.at(u"Adjusted Index (1/hr)").pulse, u" ----");
    // All 100 of 100 seconds lack SpO2, which is 100.0%.
    EXPECT_EQ(t.at(u"% Artifact").desat, u"100.0");
}

TEST(ReportFigures, LevelTablesAndHistograms) {
    CSampleStore store = MakeStore(3600, 12);
    const auto events = EventsByLevelRows(store);
    // The rows are fourteen bands of five, from 99 - 95 down to 34 - 30.
    ASSERT_EQ(events.size(), 14u);
    EXPECT_EQ(events.front().label, u"  99 - 95");
    EXPECT_EQ(events[1].label, u"  94 - 90");
    EXPECT_EQ(events.back().label, u"  34 - 30");
    EXPECT_EQ(events[2].value, u"   12"); // lowest value 87 lies in 89 - 85

    const auto below = TimeBelowLevelRows(store);
    ASSERT_EQ(below.size(), 14u);
    // The thresholds run from 100 down to 35 in steps of 5. Every sample is at or below 100 and
    // none is below 35.
    EXPECT_EQ(below.front().label, u"  100");
    EXPECT_EQ(below.back().label, u"   35");
    EXPECT_EQ(below.front().value, u"100.0");
    EXPECT_EQ(below.back().value, u"  0.0");

    const auto histogram = TimeBelowHistogram(store);
    // The histogram is indexed by 100 minus the level. Index 10 is level 90 and index 5 is level
    // 95, so the lower level can never have more time.
    EXPECT_EQ(histogram[0], 100); // level 100
    EXPECT_EQ(histogram[70], 0);  // level 30
    EXPECT_LE(histogram[10], histogram[5]);
    const auto bands = EventBandHistogram(store);
    // Band 2 is [85, 90), which holds each event's lowest value of 87.
    EXPECT_EQ(bands[2], 12); // [85, 90)
    EXPECT_EQ(EventScaleMaximum(store), 20);
}

TEST(ReportFigures, HeaderTexts) {
    CSampleStore store = MakeStore(3700, 0);
    // Segments are {start, length} pairs, so 150 s are excluded. That leaves 3700 - 150 = 3550 s,
    // shown as 00:59:10 against the full 01:01:40.
    store.SetExcludedSegments({{10, 100}, {500, 50}});
    RecordingHeader header;
    header.name = u"Jane Roe";
    header.age = 54;
    header.sex = RecordingHeader::kSexFemale;
    header.startTime = u"03/05/24 22:07:09";
    // The first argument selects the report kind: 1 gives the OxiMetry title and 7 an unknown
    // kind. A sex of 0 gives an empty text.
    const HeaderTexts t = MakeHeaderTexts(1, header, store);
    EXPECT_EQ(t.title, u"SpO2 Report --- OxiMetry Report");
    EXPECT_EQ(t.sex, u"Female");
    EXPECT_EQ(t.date, u"03/05/24");
    EXPECT_EQ(t.time, u" 22:07:09");
    EXPECT_EQ(t.duration, u"01:01:40");
    EXPECT_EQ(t.analysed, u"00:59:10");
    EXPECT_EQ(MakeHeaderTexts(7, header, store).title,
              u"SpO2 Report --- Undefined Report! Call support service for help.");
    header.sex = 0;
    EXPECT_EQ(MakeHeaderTexts(0, header, store).sex, u"");
}

TEST(ReportFigures, TraceGapsHeldLinesAndClamping) {
    const PageRect box{0, 0, 300, 300};
    // Range 70..100: 100 is drawn at 99 (max - 1), 50 at the minimum.
    EXPECT_EQ(ValueY(100, box, 70, 100), 300 - 29 * 300 / 30);
    EXPECT_EQ(ValueY(50, box, 70, 100), 300);
    EXPECT_EQ(ValueY(50, box, 70, 70), 300); // an empty range divides by nothing

    // Over 3 seconds on 300 pixels each sample is 100 px apart, and 90 lands at y = 300 - 20 * 10
    // = 100. Without holding, the lone reading before the dropout gives no line, so only samples 2
    // and 3 are drawn.
    const std::vector<std::int32_t> series{90, 0, 90, 90};
    auto lines = BuildTrace(series, 0, 3, box, 70, 100, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, (std::vector<TracePoint>{{200, 100}, {300, 100}}));

    // With holding, the dropout is bridged by a held line that keeps the last value from x = 0 to
    // 100. The normal line then starts at that held point.
    lines = BuildTrace(series, 0, 3, box, 70, 100, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].held);
    EXPECT_EQ(lines[0].points, (std::vector<TracePoint>{{0, 100}, {100, 100}}));
    EXPECT_FALSE(lines[1].held);
    EXPECT_EQ(lines[1].points, (std::vector<TracePoint>{{100, 100}, {200, 100}, {300, 100}}));

    // A range running past the data ends at the last sample; x keeps the range's scale.
    lines = BuildTrace(series, 2, 10, box, 70, 100, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.back().x, 300 * 1 / 8);

    // Empty results come from an empty range, an empty series, and a start past the data.
    EXPECT_TRUE(BuildTrace(series, 0, 0, box, 70, 100, false).empty());
    EXPECT_TRUE(BuildTrace({}, 0, 100, box, 70, 100, true).empty());
    EXPECT_TRUE(BuildTrace(series, 5, 10, box, 70, 100, false).empty());

    // A day of samples on 100 pixels stays a few hundred points.
    std::vector<std::int32_t> day(87382);
    for (std::size_t i = 0; i < day.size(); ++i)
        day[i] = 80 + static_cast<int>(i % 17);
    lines = BuildTrace(day, 0, 87382, {0, 0, 100, 100}, 70, 100, false);
    ASSERT_EQ(lines.size(), 1u);
    // This allows at most four points for each of the 101 pixel columns.
    EXPECT_LE(lines[0].points.size(), 4u * 101);

    // Two readings between dropouts that land on one pixel still make a line of two points:
    // a polyline of one point cannot be drawn.
    lines = BuildTrace({90, 0, 96, 96, 0, 90}, 0, 5, {0, 0, 1, 100}, 70, 100, false);
    ASSERT_EQ(lines.size(), 1u);
    const TracePoint dot{0, ValueY(96, {0, 0, 1, 100}, 70, 100)};
    EXPECT_EQ(lines[0].points, (std::vector<TracePoint>{dot, dot}));
    // Eight hours with brief dropouts on a printed page's width: the held line over a single
    // missing second is such a line too.
    std::vector<std::int32_t> night(28800);
    for (std::size_t i = 0; i < night.size(); ++i)
        night[i] = 95 + static_cast<int>(i / 50 % 3);
    for (std::size_t at = 1000; at + 3 < night.size(); at += 480)
        night[at] = night[at + 3] = 0;
    for (const bool hold : {false, true}) {
        for (const TracePolyline& line :
             BuildTrace(night, 0, 28800, {300, 900, 4216, 600}, 70, 100, hold))
            EXPECT_GE(line.points.size(), 2u) << hold;
    }
}

TEST(ReportFigures, EventBarsAndExcludedSpans) {
    // Keys are start seconds and values durations, at 10 px per second here. {-20, 5} ends before
    // the range and {100, 3} starts at its end, so both are dropped. The zero-length event widens
    // to the minimum of 3 px at x = 500. {95, 10} is clipped at the right edge to 50 px.
    const std::map<std::int32_t, std::int32_t> events{
        {-20, 5}, {10, 5}, {50, 0}, {95, 10}, {100, 3}};
    EXPECT_EQ(EventBars(events, 0, 100, 0, 1000, 3),
              (std::vector<Span>{{100, 50}, {500, 3}, {950, 50}}));
    EXPECT_TRUE(EventBars(events, 0, 0, 0, 1000, 3).empty());

    // Only {90, 20} overlaps the range from 10 to 110. It starts at (90 - 10) * 10 = 800 and
    // covers 20 s, which is 200 px.
    const SegmentMap excluded{{0, 5}, {90, 20}, {200, 5}};
    EXPECT_EQ(ExcludedSpans(excluded, 10, 110, 0, 1000), (std::vector<Span>{{800, 200}}));
    EXPECT_TRUE(ExcludedSpans(excluded, 10, 10, 0, 1000).empty());

    // Spans of 30, 29, 100 and 350 give steps of 10, 5, 20 and 50. The 100, 71 case shows the
    // arguments may be given in either order.
    EXPECT_EQ(GridStep(70, 100), 10);
    EXPECT_EQ(GridStep(100, 71), 5);
    EXPECT_EQ(GridStep(50, 150), 20);
    EXPECT_EQ(GridStep(0, 350), 50);
}
