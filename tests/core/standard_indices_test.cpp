// The relative-drop detector and the standard figures. Every expectation below was worked out by
// hand from the detector's steps; the comments show the walk.
#include "analysis/standard_indices.h"
#include "recording/sample_store.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using analysis::Desaturation;
using analysis::DropCandidate;

namespace {

using Series = std::vector<std::int32_t>;

Series Join(std::initializer_list<Series> parts) {
    Series out;
    for (const Series& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Series Repeat(std::int32_t value, int times) {
    return Series(static_cast<std::size_t>(times), value);
}

Series Plus(Series s, int offset) {
    for (auto& v : s)
        v += offset;
    return s;
}

// 97, a fall of one point a second to 92 (reached at 5), 92 up to 7, back up one a second to 97
// at 12, then 97. Seen from A = 1 (96), the drop of 4 is reached at B = 5; B follows the equal
// lows to 7; x[A] - x[C] <= 1 first holds at C = 10, but C - A = 9 < 10, so C = 11 (96).
const Series kDip = {97, 96, 95, 94, 93, 92, 92, 92, 93, 94, 95, 96, 97, 97};

// Two falls, the second starting before the first one's end:
//  0..11  97, 96 .. 90 (7), 90 to 10, then 94 at 11: x[C] - x[B] = 94 - 90 >= 4 with C - A = 10,
//         so (1, 10, 11). x[11] = 94 < 96 - 1, so D is the first value >= 95 after it: 23.
//  12..22 93 (a fall of one into A = 12) .. 89 at 16 (B), 89 at 17 (B follows), up to 94 at 22:
//         x[A] - x[C] <= 1 from C = 20 on, C - A >= 10 at 22: (12, 17, 22), D = 22 (94 >= 92).
//  23..   95, then 96.
// 12 <= 23 merges them: A = 1, D = max(23, 22) = 23; the lowest value in [1, 23) is 89, first at
// 16; depth 96 - 89 = 7.
const Series kMerged = Join({{97, 96, 95, 94, 93, 92, 91, 90, 90, 90, 90, 94},
                             {93, 92, 91, 90, 89, 89, 90, 91, 92, 93, 94},
                             {95},
                             Repeat(96, 16)});

// kMerged's first two falls, a third fall from 23 to 33, then 95 and 96:
//  23..33 93 (a fall of one from 94) .. 89 at 27 (B), 89 at 28, up to 94 at 33: (23, 28, 33),
//         D = 33 (94 >= 92).
// The first one's D is now 34 (x[34] = 95 is the first value >= 95 after 11).
// The second merges into the first (12 <= 34, D stays 34). The third is compared with the
// second's own D, 22, not with the merged 34: 23 > 22 starts a new desaturation.
//  first:  [1, 34): lowest 89 first at 16, depth 96 - 89 = 7.
//  second: [23, 33): lowest 89 first at 27, depth 93 - 89 = 4.
const Series kThreeFalls = Join({{97, 96, 95, 94, 93, 92, 91, 90, 90, 90, 90, 94},
                                 {93, 92, 91, 90, 89, 89, 90, 91, 92, 93, 94},
                                 {93, 92, 91, 90, 89, 89, 90, 91, 92, 93, 94},
                                 {95},
                                 Repeat(96, 11)});

struct DetectorCase {
    const char* name;
    Series x;
    int drop;
    std::vector<Desaturation> expected; // recording seconds, first second 100
};

std::string Describe(const std::vector<Desaturation>& list) {
    std::string s;
    for (const Desaturation& d : list)
        s += "{" + std::to_string(d.start) + ", " + std::to_string(d.nadirAt) + ", " +
             std::to_string(d.end) + ", " + std::to_string(d.depth) + "} ";
    return s.empty() ? "none" : s;
}

} // namespace

TEST(RelativeDropDetector, FindsTheDesaturationsOfHandWorkedSeries) {
    const std::vector<DetectorCase> cases = {
        {"a dip of four, recovery at C - A = 10", kDip, 4, {{101, 105, 111, 4}}},
        // With T = 3, B = 4 (96 - 93), then the same walk: (1, 7, 11).
        {"the same dip with T = 3", kDip, 3, {{101, 105, 111, 4}}},
        // x[A] must be above 25: 26 at A = 1 is, 25 is not, and no later A is a fall into a
        // value above 25.
        {"a start value of 26 counts", Plus(kDip, -71 + 1), 4, {{101, 105, 111, 4}}},
        {"a start value of 25 does not", Plus(kDip, -71), 4, {}},
        // 96 to 92 measured from the first fallen value 95 is only 3: at every A the plateau's
        // end (a rise at 7) sends A on by one; A = 5 gives 5 + 10 > 14.
        {"the drop counts from the first fallen value",
         {96, 95, 94, 93, 92, 92, 92, 93, 94, 95, 96, 96, 96, 96},
         4,
         {}},
        // A fall of 5 into 92 is not a candidate (below -T); from A = 2 (91) the low 88 is only 3
        // down, so T = 4 finds nothing, T = 3 finds (2, 6, 12): x[A] - x[C] <= 1 from C = 8,
        // C - A >= 10 at 12; D = 12 (93 >= 90); lowest 88 first at 5.
        {"a fall of more than T into A, T = 4",
         {97, 92, 91, 90, 89, 88, 88, 89, 90, 91, 92, 93, 93, 93},
         4,
         {}},
        {"a fall of more than T into A, T = 3",
         {97, 92, 91, 90, 89, 88, 88, 89, 90, 91, 92, 93, 93, 93},
         3,
         {{102, 105, 112, 3}}},
        // Runs shorter than 11 values never have a candidate (1 + 10 > n).
        {"a run of 10 values", Series(kDip.begin(), kDip.begin() + 10), 4, {}},
        // The run ends in step 3 before the recovery: C > n - 1.
        {"a run cut before the recovery", Series(kDip.begin(), kDip.begin() + 11), 4, {}},
        // The run ends in step 2 (B = n - 1) before the drop of 4 is reached.
        {"a run cut during the fall", Join({{97, 96, 95, 94}, Repeat(94, 9)}), 4, {}},
        {"merging", kMerged, 4, {{101, 116, 123, 7}}},
        {"merging compares with the previous own end",
         kThreeFalls,
         4,
         {{101, 116, 134, 7}, {123, 127, 133, 4}}},
        // 96 from A = 1 falls to 92 at 5 and stays there; the recovery to 96 at C gives
        // C - A = 90 (accepted) or 91 (too long, and A = C + 1 leaves no further fall).
        // D = C; the lowest value 92 is first at 5.
        {"a desaturation of 90 s",
         Join({{97, 96, 95, 94, 93}, Repeat(92, 86), Repeat(96, 5)}),
         4,
         {{101, 105, 191, 4}}},
        {"a desaturation of 91 s",
         Join({{97, 96, 95, 94, 93}, Repeat(92, 87), Repeat(96, 5)}),
         4,
         {}},
        // kMerged's first fall, then 94 to the end: no value >= 95, so
        // D = min(A + 90, n - 1): 29 for a run of 30, 91 for a run of 100.
        {"no end point in a short run",
         Join({{97, 96, 95, 94, 93, 92, 91, 90, 90, 90, 90}, Repeat(94, 19)}),
         4,
         {{101, 107, 129, 6}}},
        {"no end point in a long run",
         Join({{97, 96, 95, 94, 93, 92, 91, 90, 90, 90, 90}, Repeat(94, 89)}),
         4,
         {{101, 107, 191, 6}}},
    };
    for (const DetectorCase& c : cases) {
        const auto found = analysis::FindDesaturations(c.x.data(), c.x.size(), c.drop, 100);
        EXPECT_EQ(Describe(found), Describe(c.expected)) << c.name;
    }
}

TEST(RelativeDropDetector, StepsOneToFourOnTheirOwn) {
    // The lowest point follows equal values (x[B] >= x[C - 1]), so B is the last 92 before the
    // recovery, and step 4 sees the recovery at C directly.
    EXPECT_EQ(analysis::FindDropCandidates(kDip.data(), kDip.size(), 4),
              (std::vector<DropCandidate>{{1, 7, 11}}));
    EXPECT_EQ(analysis::DropEndPoint(kDip.data(), kDip.size(), {1, 7, 11}), 11u);
    // kThreeFalls: three candidates before merging, with the end points worked out above.
    const auto found = analysis::FindDropCandidates(kThreeFalls.data(), kThreeFalls.size(), 4);
    ASSERT_EQ(found, (std::vector<DropCandidate>{{1, 10, 11}, {12, 17, 22}, {23, 28, 33}}));
    EXPECT_EQ(analysis::DropEndPoint(kThreeFalls.data(), kThreeFalls.size(), found[0]), 34u);
    EXPECT_EQ(analysis::DropEndPoint(kThreeFalls.data(), kThreeFalls.size(), found[1]), 22u);
    EXPECT_EQ(analysis::DropEndPoint(kThreeFalls.data(), kThreeFalls.size(), found[2]), 33u);
    // Nothing to read in an empty run.
    EXPECT_TRUE(analysis::FindDropCandidates(nullptr, 0, 4).empty());
}

namespace {

CSampleStore StoreOf(const std::vector<std::pair<int, int>>& pulseAndSpO2) {
    CSampleStore store;
    for (const auto& [pulse, spo2] : pulseAndSpO2)
        store.AppendSample(static_cast<std::uint8_t>(pulse), static_cast<std::uint8_t>(spo2));
    store.Analyse();
    return store;
}

} // namespace

TEST(StandardFigures, CountOnlyValidSecondsOutsideExcludedSegments) {
    // SpO2 0, 101 and 34 are not readings; pulse 34, 255 and 0 are not.
    CSampleStore store = StoreOf({{60, 95},
                                  {34, 89},
                                  {35, 87},
                                  {254, 0},
                                  {255, 101},
                                  {36, 92},
                                  {0, 34},
                                  {70, 100},
                                  {80, 87}});
    auto f = analysis::ComputeStandardFigures(store);
    // Valid SpO2: 95, 89, 87, 92, 100, 87.
    EXPECT_EQ(f.validSeconds, 6);
    EXPECT_DOUBLE_EQ(f.validHours, 6 / 3600.0);
    EXPECT_DOUBLE_EQ(*f.spo2Mean, 550 / 6.0);
    EXPECT_EQ(*f.spo2Nadir, 87);
    EXPECT_EQ(*f.spo2NadirAt, 2);
    EXPECT_DOUBLE_EQ(*f.t90Min, 3 / 60.0);
    EXPECT_DOUBLE_EQ(*f.t90Pct, 50.0);
    EXPECT_DOUBLE_EQ(*f.t88Min, 2 / 60.0);
    EXPECT_DOUBLE_EQ(*f.t88Pct, 200 / 6.0);
    // Valid pulse: 60, 35, 254, 36, 70, 80.
    EXPECT_DOUBLE_EQ(*f.pulseMean, 535 / 6.0);
    EXPECT_EQ(*f.pulseMin, 35);
    EXPECT_EQ(*f.pulseMax, 254);
    EXPECT_DOUBLE_EQ(*f.odi3, 0.0);

    // An excluded second counts for neither: the nadir moves to the later 87, the lowest pulse
    // to 36.
    store.EditExcludedSegment(2, 1);
    f = analysis::ComputeStandardFigures(store);
    EXPECT_EQ(f.validSeconds, 5);
    EXPECT_DOUBLE_EQ(*f.spo2Mean, 463 / 5.0);
    EXPECT_EQ(*f.spo2NadirAt, 8);
    EXPECT_DOUBLE_EQ(*f.t88Pct, 20.0);
    EXPECT_DOUBLE_EQ(*f.pulseMean, 100.0);
    EXPECT_EQ(*f.pulseMin, 36);
}

TEST(StandardFigures, NothingToStandOn) {
    for (const CSampleStore& store : {StoreOf({}), StoreOf({{0, 0}, {255, 101}, {34, 127}})}) {
        const auto f = analysis::ComputeStandardFigures(store);
        EXPECT_EQ(f.validSeconds, 0);
        EXPECT_EQ(f.validHours, 0.0);
        EXPECT_FALSE(f.spo2Mean || f.spo2Nadir || f.spo2NadirAt || f.t90Min || f.t90Pct ||
                     f.t88Min || f.t88Pct || f.pulseMean || f.pulseMin || f.pulseMax || f.odi3 ||
                     f.odi4);
        EXPECT_TRUE(f.odi3Events.empty() && f.odi4Events.empty());
    }
    // Pulse without SpO2: the pulse figures stand on their own seconds.
    const auto f = analysis::ComputeStandardFigures(StoreOf({{60, 0}, {70, 0}}));
    EXPECT_FALSE(f.spo2Mean || f.odi4);
    EXPECT_DOUBLE_EQ(*f.pulseMean, 65.0);
}

TEST(StandardFigures, RunsEndAtInvalidAndExcludedSeconds) {
    // 0, kDip at 1..14, 101, kDip at 16..29: two runs, each with its dip, in recording seconds.
    const auto samples = [](int spo2At9) {
        std::vector<std::pair<int, int>> s = {{60, 0}};
        for (const std::int32_t v : kDip)
            s.push_back({60, v});
        s.push_back({60, 101});
        for (const std::int32_t v : kDip)
            s.push_back({60, v});
        s[9].second = spo2At9;
        return s;
    };
    CSampleStore store = StoreOf(samples(kDip[8]));
    auto f = analysis::ComputeStandardFigures(store);
    EXPECT_EQ(f.validSeconds, 28);
    EXPECT_EQ(Describe(f.odi4Events), Describe({{2, 6, 12, 4}, {17, 21, 27, 4}}));
    EXPECT_EQ(Describe(f.odi3Events), Describe(f.odi4Events));
    EXPECT_DOUBLE_EQ(*f.odi4, 2 / (28 / 3600.0));

    // An excluded second inside the second dip leaves runs of 4 and 9 values there.
    store.EditExcludedSegment(20, 1);
    f = analysis::ComputeStandardFigures(store);
    EXPECT_EQ(Describe(f.odi4Events), Describe({{2, 6, 12, 4}}));

    // A value that is not a reading inside the first dip does the same there.
    f = analysis::ComputeStandardFigures(StoreOf(samples(127)));
    EXPECT_EQ(Describe(f.odi4Events), Describe({{17, 21, 27, 4}}));
}
