#include "display/chart_math.h"
#include "display/trend_series.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>

using namespace chart;

namespace {

// A 620 x 300 chart with a 40-pixel margin: plot x 40..579, y 30..269.
const PlotArea kArea = MakePlotArea(620, 300, 40);

// Every character 7 pixels wide.
int FixedWidth(const std::u16string& s) {
    return 7 * static_cast<int>(s.size());
}

std::vector<int> Shown(const TrendSeries& s) {
    std::vector<int> v;
    for (int k = 0; k < s.GetShownCount(); ++k)
        v.push_back(s.GetValue(k));
    return v;
}

} // namespace

TEST(ChartMath, PlotAreaAndMapping) {
    EXPECT_EQ(kArea.left, 40);
    EXPECT_EQ(kArea.top, 30);
    EXPECT_EQ(kArea.bottom, 269);
    EXPECT_EQ(kArea.right, 579);

    EXPECT_EQ(PointX(kArea, 0, 300), 40);
    EXPECT_EQ(PointX(kArea, 300, 300), 579);
    EXPECT_EQ(PointX(kArea, 1, 300), 40 + 539 / 300);
    EXPECT_EQ(PointX(kArea, 7, 0), PointX(kArea, 7, 1)) << "length 0 counts as 1";

    // SpO2 scale 70..100: 240 pixels for 30 percent.
    EXPECT_EQ(ValueY(kArea, 70, 70, 100), 269);
    EXPECT_EQ(ValueY(kArea, 100, 70, 100), 30);
    EXPECT_EQ(ValueY(kArea, 88, 70, 100), 269 - (18 * 239) / 30);
    EXPECT_EQ(ValueY(kArea, -88, 70, 100), ValueY(kArea, 88, 70, 100)) << "held level";

    EXPECT_EQ(TimeX(kArea, 1000, 1000, 1600), 40);
    EXPECT_EQ(TimeX(kArea, 1300, 1000, 1600), 40 + (300 * 539) / 600);
    EXPECT_EQ(TimeX(kArea, 5, 5, 5), 40);
}

TEST(ChartMath, LabelFormatters) {
    struct Case {
        int seconds;
        std::u16string minutes, seconds_, builtIn;
    };
    const Case cases[] = {
        {0, u"0", u":0", u"0"},
        {59, u"0", u":59", u"59"},
        {60, u"1", u":1:00", u"1:00"},
        {605, u"10", u":10:05", u"10:05"},
        {3599, u"59", u":59:59", u"59:59"},
        {3600, u"1:00", u"1:00:00", u"1:00:00"},
        {82805, u"23:00", u"23:00:05", u"23:00:05"},
        {86399, u"23:59", u"23:59:59", u"23:59:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MinutesLabel(c.seconds), c.minutes) << c.seconds;
        EXPECT_EQ(SecondsLabel(c.seconds), c.seconds_) << c.seconds;
        EXPECT_EQ(BuiltInLabel(c.seconds), c.builtIn) << c.seconds;
        EXPECT_EQ(FormatLabel(nullptr, c.seconds), c.builtIn);
        EXPECT_EQ(FormatLabel(&MinutesLabel, c.seconds), c.minutes);
    }
    EXPECT_EQ(SecondsOfDay(86400 + 5), 5);
    EXPECT_EQ(SecondsOfDay(-1), 86399);
}

TEST(ChartMath, TimeAxisFirstTickFollowsTimeOfDay) {
    EXPECT_EQ(FirstTimeTick(0, 300, 0), 0);
    EXPECT_EQ(FirstTimeTick(1, 300, 0), 300);
    // Recording started at 22:13:20 (80000 s): the first 5-minute mark is 22:15:00.
    EXPECT_EQ(FirstTimeTick(0, 300, 80000), 100);
    EXPECT_EQ(FirstTimeTick(250, 300, 80000), 400);
    EXPECT_EQ(FirstTimeTick(17, 0, 0), 17);
}

TEST(ChartMath, TimeAxisLabelsSkipCollisionsAndWrapAtMidnight) {
    // One hour window starting 23:40:00 with a 5-minute step, minutes labels.
    const int offset = 23 * 3600 + 40 * 60;
    auto ticks = TimeAxisTicks(kArea, 0, 3600, 300, offset, &MinutesLabel, FixedWidth);
    ASSERT_EQ(ticks.size(), 12u);
    EXPECT_EQ(ticks[0].x, 40);
    EXPECT_EQ(ticks[0].label, u"23:40");
    EXPECT_EQ(ticks[4].time, 1200);
    EXPECT_EQ(ticks[4].label, u"0");
    EXPECT_EQ(ticks[5].label, u"5");
    for (const TimeTick& t : ticks)
        EXPECT_TRUE(t.labelled) << t.time;

    // Ticks lie 44 or 45 pixels apart from x = 40. A label of width w is drawn only when
    // w + (x of the previous label, 0 at first) < x: 35 pixels always fit, 49 pixels fit at
    // every other tick and not at the first.
    auto labelPattern = [](const std::u16string& label) {
        static std::u16string s_label;
        s_label = label;
        std::vector<bool> labelled;
        for (const TimeTick& t : TimeAxisTicks(
                 kArea, 0, 3600, 300, 0, [](int) { return s_label; }, FixedWidth))
            labelled.push_back(t.labelled);
        return labelled;
    };
    EXPECT_EQ(labelPattern(u"12345"), std::vector<bool>(12, true));
    EXPECT_EQ(labelPattern(u"1234567"), (std::vector<bool>{false, true, false, true, false, true,
                                                           false, true, false, true, false, true}));

    EXPECT_TRUE(TimeAxisTicks(kArea, 0, 3600, 0, 0, nullptr, FixedWidth).empty());
}

TEST(ChartMath, ValueAxisLabelsOnlyWhereTheyFit) {
    auto spo2 = ValueAxisTicks(kArea, 70, 100, 5, 7);
    std::vector<int> values, labelledValues;
    for (const ValueTick& t : spo2) {
        values.push_back(t.value);
        if (t.labelled)
            labelledValues.push_back(t.value);
    }
    EXPECT_EQ(values, (std::vector<int>{70, 75, 80, 85, 90, 95}));
    EXPECT_EQ(labelledValues, values) << "40 pixels per step leave room for every label";
    EXPECT_EQ(spo2[0].y, kArea.bottom);

    auto pulse = ValueAxisTicks(kArea, 30, 255, 15, 7);
    ASSERT_EQ(pulse.size(), 15u);
    EXPECT_EQ(pulse.back().value, 240);
    // 15 bpm are 15 pixels here: a label needs 14 pixels above the previous one.
    for (const ValueTick& t : pulse)
        EXPECT_TRUE(t.labelled) << t.value;
    auto tight = ValueAxisTicks(kArea, 30, 255, 15, 10);
    labelledValues.clear();
    for (const ValueTick& t : tight)
        if (t.labelled)
            labelledValues.push_back(t.value);
    EXPECT_EQ(labelledValues, (std::vector<int>{30, 60, 90, 120, 150, 180, 210}))
        << "every other label collides; 240 is too close to the top";
    EXPECT_TRUE(ValueAxisTicks(kArea, 70, 100, 0, 7).empty());
}

TEST(ChartMath, MousePositions) {
    EXPECT_EQ(LimitAt(kArea, kArea.bottom, 70, 100), 70);
    EXPECT_EQ(LimitAt(kArea, kArea.top, 70, 100), 100);
    EXPECT_EQ(LimitAt(kArea, kArea.top - 50, 70, 100), 100);
    EXPECT_EQ(LimitAt(kArea, kArea.bottom + 50, 70, 100), 70);
    // 30 * 120 / 239 = 15.06 -> 85; a row nearer 86 rounds up.
    EXPECT_EQ(LimitAt(kArea, kArea.bottom - 120, 70, 100), 85);
    EXPECT_EQ(LimitAt(kArea, kArea.bottom - 124, 70, 100), 86);

    EXPECT_EQ(IndexAt(kArea, 40, 300), 0);
    EXPECT_EQ(IndexAt(kArea, 579, 300), 300);
    EXPECT_EQ(IndexAt(kArea, 41, 300), 1) << "0.56 rounds to 1";

    EXPECT_EQ(SideOf(kArea, 39), -1);
    EXPECT_EQ(SideOf(kArea, 40), 0);
    EXPECT_EQ(SideOf(kArea, 579), 0);
    EXPECT_EQ(SideOf(kArea, 580), 1);
}

TEST(ChartMath, WindowStart) {
    struct Case {
        long long chartStart, delta, length;
        std::uint32_t count, capacity;
        bool followEnd;
        int expected;
    };
    const Case cases[] = {
        // Review windows never run past the end of the recording.
        {0, 0, 600, 400, 87382, false, 0},
        {0, 600, 600, 400, 87382, false, 0},
        {100, -300, 3600, 10000, 87382, false, 0},
        {0, 3600, 3600, 10000, 87382, false, 3600},
        {3600, 3600, 3600, 10000, 87382, false, 6400},
        {6400, 300, 3600, 10000, 87382, false, 6400},
        {0, 0, 87382, 87382, 87382, false, 0},
        // Device windows end at the newest sample.
        {0, 0, 60, 1000, 87382, true, 940},
        {500, 60, 60, 1000, 87382, true, 940},
        {0, 0, 60, 30, 87382, true, 0},
        {0, 0, 60, 87382, 87382, true, 87322},
        // A recording longer than the store shows its newest capacity samples.
        {0, 0, 100000, 90000, 87382, false, 2618},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowStart(c.chartStart, c.delta, c.length, c.count, c.capacity, c.followEnd),
                  c.expected)
            << c.chartStart << " " << c.delta << " " << c.length << " " << c.count;
}

TEST(TrendSeries, ClampsAndHoldsMissingSeconds) {
    TrendSeries spo2;
    spo2.SetRange(70, 100);
    spo2.Reset(10, kArea);
    spo2.Add(-1234, kArea); // no reading yet: nothing to hold, not drawn
    spo2.Add(0, kArea);
    spo2.Add(60, kArea);  // below the axis but a reading: drawn at the minimum
    spo2.Add(120, kArea); // above the axis
    spo2.Add(95, kArea);
    spo2.Add(0, kArea);  // missing: held at 95
    spo2.Add(34, kArea); // still missing, same level
    spo2.Add(90, kArea);
    EXPECT_EQ(Shown(spo2), (std::vector<int>{0, 0, 70, 100, 95, -95, -95, 90}));
    EXPECT_EQ(spo2.GetLeadingCount(), 2);
    EXPECT_EQ(spo2.GetPoints()[5].y, ValueY(kArea, 95, 70, 100));
    // The seconds before the first reading leave the window as it scrolls.
    for (int i = 0; i < 3; ++i)
        spo2.Add(90, kArea);
    EXPECT_EQ(spo2.GetShownCount(), 11);
    EXPECT_EQ(spo2.GetLeadingCount(), 2);
    spo2.Add(90, kArea);
    EXPECT_EQ(spo2.GetLeadingCount(), 1);
    spo2.Add(0, kArea);
    EXPECT_EQ(spo2.GetLeadingCount(), 0);
    EXPECT_EQ(spo2.GetValue(10), -90);

    TrendSeries pulse;
    pulse.SetRange(30, 255);
    pulse.Reset(10, kArea);
    pulse.Add(80, kArea);
    pulse.Add(32, kArea); // inside the axis, but no reading
    pulse.Add(35, kArea);
    EXPECT_EQ(Shown(pulse), (std::vector<int>{80, -80, 35}));
}

TEST(TrendSeries, ScrollsOnePlacePerSampleAndCompactsTheBuffer) {
    const int n = 300;
    const int kFirst = 35; // value i is kFirst + i
    TrendSeries s;
    s.SetRange(0, 1000);
    s.Reset(n, kArea);
    std::vector<bool> full;
    for (int i = 0; i < n + 2; ++i)
        full.push_back(s.Add(kFirst + i, kArea));
    EXPECT_FALSE(full[n]) << "n + 1 values fill the window";
    EXPECT_TRUE(full[n + 1]);
    EXPECT_EQ(s.GetShownCount(), n + 1);
    EXPECT_EQ(s.GetValue(0), kFirst + 1);
    EXPECT_EQ(s.GetValue(n), kFirst + n + 1);

    // Up to the first compaction (2n + 1 values stored) and one past it.
    for (int i = n + 2; i < 2 * n + 2; ++i)
        s.Add(kFirst + i, kArea);
    EXPECT_EQ(s.GetEnd(), n + 1) << "one block move of n values";
    EXPECT_EQ(s.GetFirst(), 0);
    std::vector<int> expected;
    for (int i = n + 1; i <= 2 * n + 1; ++i)
        expected.push_back(kFirst + i);
    EXPECT_EQ(Shown(s), expected);

    // The shifted y of every point equals a fresh layout of the same values.
    auto shifted = s.GetPoints();
    s.Layout(kArea);
    EXPECT_EQ(shifted, s.GetPoints());
    EXPECT_EQ(shifted[0].x, kArea.left);
    EXPECT_EQ(shifted[n].x, kArea.right);

    s.Clear();
    EXPECT_EQ(s.GetShownCount(), 0);
    s.Add(-1234, kArea);
    EXPECT_EQ(s.GetLeadingCount(), 1) << "an emptied series waits for a reading again";
}

TEST(TraceSegments, SameCoverageAndColourOrderWithFewerLines) {
    // Many samples per pixel column, with missing stretches, as on a whole-night window.
    const int n = 5000;
    const PlotArea area = MakePlotArea(300, 200, 30);
    TrendSeries s;
    s.SetRange(70, 100);
    s.Reset(n, area);
    std::mt19937 random(7);
    for (int i = 0; i <= n; ++i) {
        const bool missing = (i / 97) % 5 == 3 || i % 401 == 0;
        s.Add(missing ? 0 : 70 + static_cast<int>(random() % 31), area);
    }
    const ChartPoint* points = s.GetPoints().data();
    const int* values = s.ShownValues();
    const int count = s.GetShownCount();
    std::vector<TraceSegment> lines;
    BuildTraceSegments(points, values, count, lines);

    // What a drawing covers, per colour: every lattice point on a vertical line or at the end
    // of a line, and every line between two columns. Lines of zero length draw nothing.
    using Dots = std::set<std::tuple<bool, int, int>>;
    using Crossings = std::set<std::tuple<bool, int, int, int, int>>;
    auto cover = [](bool invalid, ChartPoint a, ChartPoint b, Dots& dots, Crossings& cross) {
        if (a == b)
            return;
        dots.insert({invalid, a.x, a.y});
        dots.insert({invalid, b.x, b.y});
        if (a.x != b.x)
            cross.insert({invalid, a.x, a.y, b.x, b.y});
        else
            for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
                dots.insert({invalid, a.x, y});
    };
    Dots segDots, lineDots;
    Crossings segCross, lineCross;
    std::vector<bool> segColours, lineColours; // the colour sequence, runs collapsed
    for (int k = 1; k < count; ++k) {
        cover(values[k] < 0, points[k - 1], points[k], segDots, segCross);
        if (points[k - 1] != points[k] &&
            (segColours.empty() || segColours.back() != (values[k] < 0)))
            segColours.push_back(values[k] < 0);
    }
    for (const TraceSegment& line : lines) {
        EXPECT_NE(line.from, line.to);
        cover(line.invalid, line.from, line.to, lineDots, lineCross);
        if (lineColours.empty() || lineColours.back() != line.invalid)
            lineColours.push_back(line.invalid);
    }
    EXPECT_EQ(segDots, lineDots);
    EXPECT_EQ(segCross, lineCross);
    EXPECT_EQ(segColours, lineColours);
    EXPECT_LT(lines.size(), static_cast<size_t>(count) / 8);

    BuildTraceSegments(points, values, 1, lines);
    EXPECT_TRUE(lines.empty()) << "one point has no segment";
    const ChartPoint dot[3] = {{5, 5}, {5, 5}, {6, 9}};
    const int dotValues[3] = {90, -90, 91};
    BuildTraceSegments(dot, dotValues, 3, lines);
    ASSERT_EQ(lines.size(), 1u) << "the zero-length grey segment is left out";
    EXPECT_FALSE(lines[0].invalid);
}
