/*
 * Tests event detection and the summary figures of the sample store. EventDetector is run directly
 * on hand-built series from Repeat and Join, checking each case against its expected events.
 * CSampleStore gets pulse and SpO2 samples through AppendSample, and Analyse finds events with the
 * current process-wide parameters. The getters are read before and after excluded segments, which
 * zero the cleaned series while the raw series stays. Tests that read or change the process-wide
 * parameters hold a ParameterGuard.
 */
#include "../support/parameter_guard.h"
#include "../support/recording_files.h"
#include "analysis/event_detector.h"
#include "recording/sample_store.h"

#include <gtest/gtest.h>
#include <vector>

using testutil::ParameterGuard;

namespace {

using Series = std::vector<std::int32_t>;

// A series of times copies of value.
Series Repeat(std::int32_t value, int times) {
    return Series(static_cast<std::size_t>(times), value);
}

// Concatenates the parts in the order given.
Series Join(std::initializer_list<Series> parts) {
    Series out;
    for (const Series& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Defaults: desaturation drop 4 over 10 s, pulse drop 6 over 8 s; SetDesatParameters changes what
// a default-built DesatDetector gets.
TEST(EventDetector, DefaultsAreProcessWideAndSettable) {
    ParameterGuard guard;
    int drop = 0, duration = 0;
    GetDesatParameters(drop, duration);
    EXPECT_EQ(drop, 4);
    EXPECT_EQ(duration, 10);
    GetPulseParameters(drop, duration);
    EXPECT_EQ(drop, 6);
    EXPECT_EQ(duration, 8);
    SetDesatParameters(3, 5);
    EXPECT_EQ(DesatDetector().GetDrop(), 3);
    EXPECT_EQ(DesatDetector().GetMinDuration(), 5);
    EXPECT_EQ(CSampleStore().GetCriteriaLevel(), 88);
}

// key is the index of the last sample before the fall begins, and length counts the steps from
// there. In the first case, 97 repeats at 0..4 and the fall runs over 5..14, so the key is 4 and
// the length 10, from 97 down to 87.
TEST(EventDetector, FindsFallsByTheRules) {
    struct Expected {
        std::int32_t key, length, start, end;
    };
    struct Case {
        const char* what;
        Series series;
        int drop, duration;
        std::vector<Expected> events;
    };
    const Series fall10 = {96, 95, 94, 93, 92, 91, 90, 89, 88, 87};
    // Taken together the cases show the rules: at most one +1 step between falls, the drop reached
    // within the minimum length, at most 180 steps, an end at the lowest value, equal values
    // carrying a fall on, and a 0 ending a run.
    const Case cases[] = {
        {"plateau then ten one-step falls",
         Join({Repeat(97, 5), fall10, {95}}),
         4,
         10,
         {{4, 10, 97, 87}}},
        {"one +1 step inside the fall",
         Join({Repeat(97, 5), {96, 95, 94, 93, 94, 93, 92, 91, 90, 89, 88, 87}, {95}}),
         4,
         10,
         {{4, 12, 97, 87}}},
        {"a second +1 step before falling again ends the run",
         Join({Repeat(97, 5), {96, 95, 94, 95, 96, 95, 94, 93, 92, 91, 90, 89}, {95}}),
         4,
         10,
         {}},
        {"+1 steps allowed again after each fall",
         Join({Repeat(97, 3), {96, 95, 96, 95, 94, 95, 94, 93, 92, 91, 90, 89}}),
         4,
         10,
         {{2, 12, 97, 89}}},
        {"+1 step at the minimum duration ends the run",
         Join({Repeat(97, 3), {96, 95, 94, 93, 92, 91, 90, 89, 88, 89, 88, 87}}),
         4,
         10,
         {}},
        {"fall of 3 over 20 s is too small",
         Join({Repeat(97, 2), Repeat(96, 7), Repeat(95, 7), Repeat(94, 6), {97}}),
         4,
         10,
         {}},
        {"fall of 4 reached only after 15 s is not valid",
         Join({Repeat(97, 2), Repeat(96, 5), Repeat(95, 5), Repeat(94, 4), {93}, {97}}),
         4,
         10,
         {}},
        {"fall of 180 steps is an event",
         Join({{99}, {98, 97, 96, 95, 94, 93, 92, 91, 90, 89}, Repeat(89, 170), {99}}),
         4,
         10,
         {{0, 180, 99, 89}}},
        {"fall of 181 steps is not",
         Join({{99}, {98, 97, 96, 95, 94, 93, 92, 91, 90, 89}, Repeat(89, 171), {99}}),
         4,
         10,
         {}},
        {"a 0 inside a fall ends it",
         Join({Repeat(97, 3), {96, 95, 94, 93, 0}, fall10}),
         4,
         10,
         {}},
        {"zeros are skipped before the next run",
         Join({Repeat(0, 4), Repeat(97, 3), fall10, Repeat(0, 3), Repeat(97, 2), fall10}),
         4,
         10,
         {{6, 10, 97, 87}, {21, 10, 97, 87}}},
        {"a fall that does not end at its lowest",
         Join({Repeat(97, 2), {96, 95, 94, 93, 92, 91, 90, 91, 91, 91, 91}, {99}}),
         4,
         10,
         {}},
        {"run that reaches the end of the series",
         Join({Repeat(97, 3), fall10}),
         4,
         10,
         {{2, 10, 97, 87}}},
        {"equal values carry a fall on",
         Join({Repeat(97, 3), fall10, Repeat(87, 3), {86, 85, 84, 83, 82, 81, 80, 79, 78, 77}}),
         4,
         10,
         {{2, 23, 97, 77}}},
        {"pulse fall 80 to 72 in eight steps",
         Join({Repeat(80, 4), {79, 78, 77, 76, 75, 74, 73, 72}, {80}}),
         6,
         8,
         {{3, 8, 80, 72}}},
        {"pulse rise of 20 is never an event",
         Join({Repeat(60, 4), {62, 64, 66, 68, 70, 72, 74, 76, 78, 80}, Repeat(80, 3)}),
         6,
         8,
         {}},
        {"all zero", Repeat(0, 50), 4, 10, {}},
        {"single value", {97}, 4, 10, {}},
    };
    for (const auto& c : cases) {
        // Each case builds its detector from its own drop and length, not from the process-wide
        // defaults.
        const EventDetector detector(c.drop, c.duration);
        const EventMap events = detector.FindEvents(c.series);
        ASSERT_EQ(events.size(), c.events.size()) << c.what;
        auto it = events.begin();
        for (const Expected& e : c.events) {
            EXPECT_EQ(it->first, e.key) << c.what;
            EXPECT_EQ(it->second.length, e.length) << c.what;
            EXPECT_EQ(it->second.startValue, e.start) << c.what;
            EXPECT_EQ(it->second.endValue, e.end) << c.what;
            EXPECT_TRUE(it->second.valid) << c.what;
            // values holds length + 1 samples, from the key's sample through the last one of the
            // fall.
            ASSERT_EQ(it->second.values.size(), static_cast<std::size_t>(e.length) + 1) << c.what;
            EXPECT_EQ(it->second.values.front(), c.series[static_cast<std::size_t>(e.key)]);
            EXPECT_EQ(it->second.values.back(), e.end) << c.what;
            ++it;
        }
    }
}

// Detect must return a next position past pos for every start, including zeros and plateaus, so a
// scan over the series always ends.
TEST(EventDetector, AlwaysMovesForward) {
    const EventDetector detector(4, 10);
    const Series series = {0, 97, 97, 0, 0, 95, 96, 97, 96, 0};
    EventRecord record;
    for (std::size_t pos = 0; pos < series.size(); ++pos)
        EXPECT_GT(detector.Detect(series, pos, record).next, pos);
}

TEST(Analysis, SummaryFiguresOfAnHourWithTwelveEvents) {
    CSampleStore store = testfiles::TwelveEventHour();
    store.Analyse();
    ASSERT_EQ(store.GetCount(), 3600u);
    EXPECT_EQ(store.GetDesatEventCount(), 12u);
    EXPECT_EQ(store.GetPulseEventCount(), 0u);
    std::map<std::int32_t, std::int32_t> lengths;
    EXPECT_EQ(store.GetDesatEventLengths(lengths), 12u);
    // The first event starts at second 289 and lasts 10 s, which puts its 87 at second 299.
    EXPECT_EQ(lengths.begin()->first, 289);
    EXPECT_EQ(lengths.begin()->second, 10);

    EventFigures desat = store.GetDesatFigures();
    EXPECT_EQ(desat.events, 12u);
    // 12 events of 10 s each are 120 s, or 2.0 minutes.
    EXPECT_DOUBLE_EQ(desat.timeInEventsMin, 2.0);
    EXPECT_DOUBLE_EQ(*desat.avgEventDurationS, 10.0);
    // 12 events over one hour of data.
    EXPECT_DOUBLE_EQ(*desat.index, 12.0);
    EXPECT_DOUBLE_EQ(*desat.artifactPct, 0.0);
    EXPECT_DOUBLE_EQ(*desat.adjustedIndex, 12.0);

    EXPECT_EQ(store.GetDesatEventsBelowLevel(88), 12);
    EXPECT_EQ(store.GetDesatEventsBelowLevel(87), 0);
    // Each event has one second at 87 (below 88) and three at 89, 88 and 87 (below 90): 12 and 36
    // seconds in all.
    EXPECT_EQ(store.GetSecondsInEventsBelowLevel(88), 12);
    EXPECT_EQ(store.GetSecondsInEventsBelowLevel(90), 36);
    EXPECT_DOUBLE_EQ(*store.GetAverageLowSpO2(88), 87.0);
    EXPECT_FALSE(store.GetAverageLowSpO2(87).has_value());
    EXPECT_EQ(store.GetEventsInBand(90), 12);
    EXPECT_EQ(store.GetEventsInBand(100), 0);
    EXPECT_EQ(*store.GetLowestSpO2(), 87);
    EXPECT_EQ(*store.GetLowestPulse(), 60);
    EXPECT_DOUBLE_EQ(*store.GetAveragePulse(), 60.0);
    EXPECT_EQ(store.GetSecondsBelowLevel(90), 36);
    // 36 of 3600 seconds is 1.0 %.
    EXPECT_DOUBLE_EQ(*store.GetTimeBelowLevelPct(90), 1.0);
    EXPECT_DOUBLE_EQ(*store.GetTimeBelowLevelPct(100), 100.0);

    // 600 excluded seconds take the last two events.
    store.SetExcludedSegments({{3000, 600}});
    // The segment is {start, length}, so seconds 3000..3599 are zeroed and counted as seconds with
    // zero SpO2.
    ASSERT_EQ(store.GetZeroSpO2Seconds(), 600u);
    desat = store.GetDesatFigures();
    EXPECT_EQ(desat.events, 10u);
    // 10 events over the full hour give 10.0; over the 3000 s that remain (0.833 h) they give the
    // adjusted 12.0; 600 of 3600 s is 16.67 % artifact.
    EXPECT_DOUBLE_EQ(*desat.index, 10.0);
    EXPECT_NEAR(*desat.artifactPct, 16.6667, 1e-4);
    EXPECT_DOUBLE_EQ(*desat.adjustedIndex, 12.0);
    const EventFigures pulse = store.GetPulseFigures();
    EXPECT_EQ(pulse.events, 0u);
    EXPECT_FALSE(pulse.avgEventDurationS.has_value());
    // Zero pulse events give an adjusted index of 0 rather than none, since usable time remains.
    EXPECT_DOUBLE_EQ(*pulse.adjustedIndex, 0.0);
    EXPECT_NEAR(*pulse.artifactPct, 16.6667, 1e-4);
    // Dragging over the same range again removes it.
    EXPECT_TRUE(store.EditExcludedSegment(3000, 600));
    EXPECT_EQ(store.GetDesatEventCount(), 12u);
}

// 3000 s of falls followed by 600 s with SpO2 at 0 and pulse kept at 60, for 3600 s in all.
TEST(Analysis, TwelveEventsWithSixHundredArtifactSeconds) {
    CSampleStore store;
    testfiles::AppendTwelveFalls(store, 240);
    for (int i = 0; i < 600; ++i)
        store.AppendSample(60, 0);
    store.Analyse();
    ASSERT_EQ(store.GetCount(), 3600u);
    const EventFigures desat = store.GetDesatFigures();
    EXPECT_DOUBLE_EQ(*desat.index, 12.0);
    // 12 events over 3000 usable seconds (0.833 h) give 14.4; the pulse column has no gaps, so its
    // artifact share is 0.
    EXPECT_DOUBLE_EQ(*desat.adjustedIndex, 14.4);
    EXPECT_NEAR(*desat.artifactPct, 16.7, 0.05);
    EXPECT_DOUBLE_EQ(*store.GetPulseFigures().artifactPct, 0.0);
}

TEST(Analysis, FiguresThatAreNotAvailable) {
    // A store with no samples gives 0 events and 0 time, and every optional figure is empty.
    CSampleStore empty;
    empty.Analyse();
    for (const EventFigures& f : {empty.GetDesatFigures(), empty.GetPulseFigures()}) {
        EXPECT_EQ(f.events, 0u);
        EXPECT_DOUBLE_EQ(f.timeInEventsMin, 0.0);
        EXPECT_FALSE(f.avgEventDurationS || f.index || f.artifactPct || f.adjustedIndex);
    }
    EXPECT_FALSE(empty.GetAverageSpO2() || empty.GetAveragePulse() || empty.GetLowestSpO2() ||
                 empty.GetLowestPulse() || empty.GetAverageLowSpO2(100) ||
                 empty.GetTimeBelowLevelPct(95));
    EXPECT_EQ(empty.GetSecondsBelowLevel(101), 0);

    // AppendSample takes pulse first, then SpO2: here pulse 0 and SpO2 100.
    CSampleStore onlyHundred;
    for (int i = 0; i < 10; ++i)
        onlyHundred.AppendSample(0, 100);
    onlyHundred.Analyse();
    // With every SpO2 at 100 there is no lowest value, yet the average is still 100.
    EXPECT_FALSE(onlyHundred.GetLowestSpO2().has_value());
    EXPECT_DOUBLE_EQ(*onlyHundred.GetAverageSpO2(), 100.0);
    // A pulse column of zeros: no average, no lowest, no adjusted pulse index.
    EXPECT_FALSE(onlyHundred.GetAveragePulse() || onlyHundred.GetLowestPulse());
    EXPECT_FALSE(onlyHundred.GetPulseFigures().adjustedIndex.has_value());
    // Every pulse second is 0, so the pulse column counts as 100 % artifact.
    EXPECT_DOUBLE_EQ(*onlyHundred.GetPulseFigures().artifactPct, 100.0);
    EXPECT_DOUBLE_EQ(*onlyHundred.GetDesatFigures().adjustedIndex, 0.0);

    // No SpO2 at all: both columns lose their adjusted index.
    CSampleStore noSpO2;
    for (int i = 0; i < 10; ++i)
        noSpO2.AppendSample(70, 0);
    noSpO2.Analyse();
    EXPECT_FALSE(noSpO2.GetDesatFigures().adjustedIndex.has_value());
    EXPECT_FALSE(noSpO2.GetPulseFigures().adjustedIndex.has_value());
    EXPECT_FALSE(noSpO2.GetTimeBelowLevelPct(100).has_value());

    // An average of 1.0 or lower is no figure.
    CSampleStore ones;
    ones.AppendSample(1, 1);
    ones.Analyse();
    EXPECT_FALSE(ones.GetAverageSpO2() || ones.GetAveragePulse());
    EXPECT_EQ(*ones.GetLowestPulse(), 1);
    EXPECT_EQ(*ones.GetLowestSpO2(), 1);
}

// The fall from 97 to 91 takes 6 steps: no event under the default 10 s minimum, and one after
// Analyse runs again with 6 s.
TEST(Analysis, AnalyseUsesTheCurrentParametersAndSeries) {
    ParameterGuard guard;
    CSampleStore store;
    for (std::int32_t v : Join({Repeat(97, 3), {96, 95, 94, 93, 92, 91}, Repeat(97, 3)}))
        store.AppendSample(70, static_cast<std::uint8_t>(v));
    store.Analyse();
    EXPECT_EQ(store.GetDesatEventCount(), 0u);
    SetDesatParameters(4, 6);
    store.Analyse();
    EXPECT_EQ(store.GetDesatEventCount(), 1u);
    EXPECT_EQ(store.GetRawSpO2().size(), store.GetCount());
    // Seconds 0..2 and 9..11 hold 97, six in all; every one of the 12 pulse values is 70.
    EXPECT_EQ(store.GetSpO2Histogram().at(97), 6);
    EXPECT_EQ(store.GetPulseHistogram().at(70), 12);
    // Excluding part of the fall removes the event; raw values stay.
    store.EditExcludedSegment(5, 2);
    // Excluding seconds 5 and 6 cuts into the fall, so the event is gone.
    EXPECT_EQ(store.GetDesatEventCount(), 0u);
    EXPECT_EQ(store.GetRawSpO2()[5], 94);
    EXPECT_EQ(store.GetCleanSpO2()[5], 0);
    // The histogram counts the cleaned series, so the two excluded seconds appear under 0.
    EXPECT_EQ(store.GetSpO2Histogram().at(0), 2);
}

TEST(Analysis, HistogramsCountTheCleanedSeries) {
    // Exclusions that overlap (as SetExcludedSegments may be given them), cover a second that
    // already is 0, and run past the end: each second counts once, under its cleaned value.
    CSampleStore store;
    // Eight seconds, the one at index 1 already 0.
    const std::vector<std::pair<int, int>> samples = {{70, 97}, {0, 0},   {71, 96}, {72, 95},
                                                      {72, 95}, {73, 94}, {74, 93}, {75, 97}};
    for (const auto& [pulse, spo2] : samples)
        store.AppendSample(static_cast<std::uint8_t>(pulse), static_cast<std::uint8_t>(spo2));
    // {1,3} covers 1..3, {3,2} covers 3..4 and {7,5} covers 7..11, past the last index 7.
    store.SetExcludedSegments({{1, 3}, {3, 2}, {7, 5}});
    // Reference count built from a cleaned series, keyed by its 8-bit value.
    auto count = [](const std::vector<std::int32_t>& series) {
        Histogram h;
        for (const std::int32_t v : series)
            ++h[static_cast<std::uint8_t>(v)];
        return h;
    };
    EXPECT_EQ(store.GetSpO2Histogram(), count(store.GetCleanSpO2()));
    EXPECT_EQ(store.GetPulseHistogram(), count(store.GetCleanPulse()));
    // Seconds 1, 2, 3, 4 and 7 become 0 (five), leaving 97 at 0, 94 at 5 and 93 at 6.
    EXPECT_EQ(store.GetSpO2Histogram(), (Histogram{{0, 5}, {94, 1}, {93, 1}, {97, 1}}));
}
