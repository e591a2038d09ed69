/*
 * Checks the in-memory store of pulse and SpO2 samples: how three-byte frames are decoded and
 * classified, the fixed capacity, the ranges counted as valid, how a recording's start time is
 * derived and printed, and how excluded segments are edited and clipped. FeedFrame is the path
 * from the device: sample frames before a header are refused, a header starts a recording, samples
 * append, and a header while samples are held ends it. AppendSample skips decoding and fills the
 * store quickly. Tests that print times pin TZ through ScopedTimeZone so the result does not
 * depend on the machine's zone.
 */
#include "recording/sample_store.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

CSampleStore::FeedResult Feed(CSampleStore& store, std::uint8_t b0, std::uint8_t b1,
                              std::uint8_t b2) {
    // FeedFrame takes a pointer, so the three bytes live in a local array for the length of the
    // call.
    const std::uint8_t frame[3] = {b0, b1, b2};
    return store.FeedFrame(frame);
}

// Runs a block with TZ set, restoring the previous zone afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // Whether TZ was set at all is kept apart from its value, since restoring an unset
        // variable means unsetting it, not setting it empty.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        else
            m_hadNone = true;
        setenv("TZ", tz, 1);
        // tzset makes the C library reread TZ; without it localtime and mktime could keep using
        // the previous zone.
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_hadNone)
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
    bool m_hadNone = false;
};

// 2024-03-05 14:07:09 UTC
constexpr std::time_t kSomeTime = 1709647629;

} // namespace

TEST(SampleStore, FeedFrameResultsAndDecoding) {
    CSampleStore store;
    EXPECT_EQ(Feed(store, 0xF0, 0x85, 0x62), CSampleStore::NotTaken); // data before a header
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_EQ(Feed(store, 0x83, 0x80, 0x00), CSampleStore::SizeFrame);
    // In a header, b1 without its top bit is the hour and b2 the minute: 0x8A gives 10 and 0x1E
    // gives 30.
    EXPECT_EQ(Feed(store, 0xF2, 0x8A, 0x1E), CSampleStore::RecordingStarted);
    EXPECT_TRUE(store.HasHeader());
    EXPECT_EQ(store.GetHeaderHour(), 10);
    EXPECT_EQ(store.GetHeaderMinute(), 30);

    // A sample frame carries the pulse in b1's low seven bits and SpO2 in b2: 0x85 and 0x62 give
    // pulse 5 and SpO2 98, and 0xF1 in place of 0xF0 adds 128 to the pulse, giving 133.
    EXPECT_EQ(Feed(store, 0xF0, 0x85, 0x62), CSampleStore::SampleAdded);
    EXPECT_EQ(Feed(store, 0xF1, 0x85, 0x62), CSampleStore::SampleAdded);
    ASSERT_EQ(store.GetCount(), 2u);
    EXPECT_EQ(store.GetItem(0)->pulse, 5);
    EXPECT_EQ(store.GetItem(0)->spo2, 98);
    EXPECT_EQ(store.GetItem(1)->pulse, 133);
    EXPECT_EQ(store.GetItem(1)->spo2, 98);
    // An index at or past the count gives nullptr rather than failing.
    EXPECT_EQ(store.GetItem(2), nullptr);

    // Malformed frames: wrong first byte, b1 without its high bit, b2 with it.
    for (const auto& f : {std::vector<std::uint8_t>{0xF3, 0x85, 0x62},
                          {0x90, 0x85, 0x62},
                          {0xF0, 0x05, 0x62},
                          {0xF0, 0x85, 0xE2},
                          {0x83, 0x00, 0x00}}) {
        EXPECT_EQ(store.FeedFrame(f.data()), CSampleStore::NotTaken) << int(f[0]);
        // Each refused frame marks the last frame as malformed; the well-formed header below sets
        // it back.
        EXPECT_FALSE(store.IsLastFrameWellFormed());
    }
    // A header frame while samples are held ends the recording and changes nothing.
    EXPECT_EQ(Feed(store, 0xF2, 0x8B, 0x1F), CSampleStore::RecordingEnded);
    EXPECT_TRUE(store.IsLastFrameWellFormed());
    EXPECT_EQ(store.GetCount(), 2u);
    EXPECT_EQ(store.GetHeaderHour(), 10);

    store.Clear();
    EXPECT_FALSE(store.HasHeader());
    // After Clear no header is held, so sample data is refused just as at the very start.
    EXPECT_EQ(Feed(store, 0xF0, 0x85, 0x62), CSampleStore::NotTaken);
}

TEST(SampleStore, FullStoreRefusesDataAndKeepsWhatItHolds) {
    CSampleStore store;
    EXPECT_EQ(store.GetCapacity(), 87382u);
    Feed(store, 0xF2, 0x80, 0x00);
    for (std::uint32_t i = 0; i < store.GetCapacity(); ++i)
        ASSERT_EQ(Feed(store, 0xF0, 0x80 | (i % 100), 90), CSampleStore::SampleAdded);
    EXPECT_EQ(Feed(store, 0xF0, 0x85, 0x62), CSampleStore::NotTaken);
    // Once full, FeedFrame and AppendSample both refuse new samples and drop none of the older
    // ones.
    EXPECT_FALSE(store.AppendSample(1, 2));
    EXPECT_EQ(store.GetCount(), store.GetCapacity());
    EXPECT_EQ(store.GetItem(store.GetCapacity() - 1)->pulse, (store.GetCapacity() - 1) % 100);
    EXPECT_EQ(store.GetItem(store.GetCapacity()), nullptr);
    // The end of the recording is still recognised.
    EXPECT_EQ(Feed(store, 0xF2, 0x80, 0x00), CSampleStore::RecordingEnded);
}

TEST(SampleStore, ValidityRanges) {
    CSampleStore store;
    // The values straddle each limit: 34/35 for both, 100/101 for SpO2 and 254/255 for pulse.
    const std::uint8_t values[] = {0, 34, 35, 100, 101, 254, 255};
    for (std::uint8_t v : values)
        store.AppendSample(v, v);
    const bool pulseValid[] = {false, false, true, true, true, true, false};
    const bool spo2Valid[] = {false, false, true, true, false, false, false};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(store.IsPulseValid(i), pulseValid[i]) << int(values[i]);
        EXPECT_EQ(store.IsSpO2Valid(i), spo2Valid[i]) << int(values[i]);
        EXPECT_EQ(store.IsSampleValid(i), pulseValid[i] && spo2Valid[i]) << int(values[i]);
    }
    // Indices outside the data on either side are reported invalid rather than failing.
    EXPECT_FALSE(store.IsSampleValid(7));
    EXPECT_FALSE(store.IsSampleValid(-1));
}

TEST(SampleStore, StartTimeTextHasFixedLayoutInLocalTime) {
    ScopedTimeZone tz("UTC");
    CSampleStore store;
    store.SetReferenceTime(kSomeTime);
    // With no samples the start is the reference time itself, printed as month/day/two-digit year
    // and a 24-hour time.
    EXPECT_EQ(store.GetStartTimeText(), u"03/05/24 14:07:09");
    for (int i = 0; i < 69; ++i)
        store.AppendSample(70, 97);
    // At one sample per second, 69 samples put the start 69 s earlier: 14:07:09 - 69 s = 14:06:00.
    EXPECT_EQ(store.GetStartTimeText(), u"03/05/24 14:06:00");
    {
        // A POSIX zone string one hour ahead of UTC at this instant, so the same start prints as
        // 15:06:00.
        ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(store.GetStartTimeText(), u"03/05/24 15:06:00");
    }
}

/// Seconds since 1970 of a local date and time in the current zone.
std::time_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies, so times on the nights the clocks
    // change map to the right instant.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(SampleStore, StartTimeIsTheHeadersTimeOfDayNearestToTheEstimate) {
    ScopedTimeZone tz("Europe/Berlin");
    struct Case {
        const char* what;
        int hour, minute; // header; -1: no header
        std::time_t reference;
        std::uint32_t count;
        const char16_t* start;
    };
    // The estimate is the reference time less one second per sample; with a usable header the
    // start is the header's time of day on whichever day lies nearest the estimate. First case:
    // 08:55 less 8 h is 00:55, and 23:00 the evening before is 1 h 55 min away while 23:00 the
    // same day is over 22 h away. On the night the clocks go back, 06:03 less 9 h is 22:03 summer
    // time, so 22:00 wins. Hour 24 or minute 60 count as no header, leaving the plain estimate
    // 08:55 - 100 s = 08:53:20.
    const Case cases[] = {
        {"evening start downloaded the next morning", 23, 0, Local(2023, 3, 22, 8, 55), 28800,
         u"03/21/23 23:00:00"},
        {"start before midnight, estimate after", 23, 58, Local(2023, 3, 22, 1, 0, 30), 3600,
         u"03/21/23 23:58:00"},
        {"start after midnight, estimate before", 0, 2, Local(2023, 3, 22, 0, 59), 3600,
         u"03/22/23 00:02:00"},
        {"download minutes after the recording ended", 22, 30, Local(2023, 3, 22, 7, 5), 30600,
         u"03/21/23 22:30:00"},
        {"night the clocks go forward", 22, 0, Local(2023, 3, 26, 6, 5), 7 * 3600,
         u"03/25/23 22:00:00"},
        {"night the clocks go back", 22, 0, Local(2023, 10, 29, 6, 3), 9 * 3600,
         u"10/28/23 22:00:00"},
        {"into the previous year", 23, 50, Local(2024, 1, 1, 0, 20), 600, u"12/31/23 23:50:00"},
        {"hour 24 is no time of day", 24, 0, Local(2023, 3, 22, 8, 55), 100, u"03/22/23 08:53:20"},
        {"minute 60 is no time of day", 7, 60, Local(2023, 3, 22, 8, 55), 100,
         u"03/22/23 08:53:20"},
        {"no header", -1, 0, Local(2023, 3, 22, 8, 55), 100, u"03/22/23 08:53:20"},
    };
    for (const Case& c : cases) {
        CSampleStore store;
        if (c.hour >= 0) {
            // The hour goes into b1 with the top bit set, as in a real header frame; b2 carries
            // the minute unchanged.
            ASSERT_EQ(Feed(store, 0xF2, static_cast<std::uint8_t>(0x80 | c.hour),
                           static_cast<std::uint8_t>(c.minute)),
                      CSampleStore::RecordingStarted);
        }
        for (std::uint32_t i = 0; i < c.count; ++i)
            store.AppendSample(70, 97);
        store.SetReferenceTime(c.reference);
        EXPECT_EQ(store.GetStartTimeText(), c.start) << c.what;
    }
}

TEST(SampleStore, TheHeaderFrameSetsTheReferenceTimeAndClearDropsIt) {
    CSampleStore store;
    EXPECT_FALSE(store.GetReferenceTime());
    const std::time_t before = std::time(nullptr);
    Feed(store, 0xF2, 0x8A, 0x1E);
    ASSERT_TRUE(store.GetReferenceTime());
    // The reference time is read from the clock when the header arrives, so it must fall between
    // the readings taken around the feed.
    EXPECT_GE(*store.GetReferenceTime(), before);
    EXPECT_LE(*store.GetReferenceTime(), std::time(nullptr));
    store.Clear();
    EXPECT_FALSE(store.GetReferenceTime()) << "the next recording is not dated by this one";
}

TEST(SampleStore, EditExcludedSegment) {
    struct Case {
        const char* what;
        SegmentMap before;
        std::int32_t start, length;
        SegmentMap after;
    };
    // The cases show the rule: a range that overlaps no segment is added and merged with touching
    // neighbours; one that overlaps is cleared from every segment it covers, which can cut a
    // segment in two. The result is true only when the map changed.
    const Case cases[] = {
        {"add apart", {{0, 5}}, 10, 10, {{0, 5}, {10, 10}}},
        {"add joins touching neighbours", {{0, 5}, {10, 10}}, 5, 5, {{0, 20}}},
        {"add into nothing", {}, 3, 4, {{3, 4}}},
        {"remove inside cuts once", {{10, 10}}, 12, 2, {{10, 2}, {14, 6}}},
        {"remove overlapping start joins first", {{10, 10}}, 5, 7, {{12, 8}}},
        {"remove whole segment", {{10, 10}}, 10, 10, {}},
        {"remove left part", {{10, 10}}, 10, 4, {{14, 6}}},
        {"remove right part", {{10, 10}}, 15, 5, {{10, 5}}},
        {"remove across two joins them", {{10, 5}, {20, 5}}, 12, 10, {{10, 2}, {22, 3}}},
        {"empty range ignored", {{10, 10}}, 12, 0, {{10, 10}}},
        {"negative start ignored", {}, -3, 5, {}},
    };
    for (const auto& c : cases) {
        CSampleStore store;
        // 100 samples give the segments room, since segments are clipped to the sample count.
        for (int i = 0; i < 100; ++i)
            store.AppendSample(70, 97);
        store.SetExcludedSegments(c.before);
        ASSERT_EQ(store.GetExcludedSegments(), c.before) << c.what;
        const bool changed = store.EditExcludedSegment(c.start, c.length);
        EXPECT_EQ(store.GetExcludedSegments(), c.after) << c.what;
        EXPECT_EQ(changed, c.after != c.before) << c.what;
    }
}

TEST(SampleStore, SetExcludedSegmentsPrunesToCountAndAnalyses) {
    CSampleStore store;
    for (int i = 0; i < 100; ++i)
        store.AppendSample(70, 97);
    // With 100 samples, {90, 20} is cut to end at 100 and the segments starting at 100 or later
    // are dropped.
    store.SetExcludedSegments({{5, 10}, {90, 20}, {100, 3}, {150, 2}});
    EXPECT_EQ(store.GetExcludedSegments(), (SegmentMap{{5, 10}, {90, 10}}));
    ASSERT_EQ(store.GetCleanSpO2().size(), 100u);
    // The excluded seconds are the two remaining lengths, 10 + 10 = 20.
    EXPECT_EQ(store.GetZeroSpO2Seconds(), 20u);
    EXPECT_EQ(store.GetCleanSpO2()[4], 97);
    // Clean SpO2 is zero inside an excluded segment, while the raw series keeps the measured 97.
    EXPECT_EQ(store.GetCleanSpO2()[5], 0);
    EXPECT_EQ(store.GetRawSpO2()[5], 97);
    // Huge ranges neither overflow nor reach past the data.
    store.SetExcludedSegments({{5, 10}});
    // A length near the int32 maximum starting at 95 is clipped to the 5 remaining samples without
    // its end overflowing.
    EXPECT_TRUE(store.EditExcludedSegment(95, 0x7FFFFFF0));
    EXPECT_EQ(store.GetExcludedSegments(), (SegmentMap{{5, 10}, {95, 5}}));
    EXPECT_TRUE(store.EditExcludedSegment(2, 0x7FFFFFFF)); // overlaps both: removes all
    EXPECT_TRUE(store.GetExcludedSegments().empty());
}

TEST(SampleStore, ClearKeepsCapacityAndCriteriaLevel) {
    CSampleStore store;
    store.SetCriteriaLevel(90);
    for (int i = 0; i < 20; ++i)
        store.AppendSample(70, 97);
    store.SetExcludedSegments({{2, 3}});
    // Clear empties the samples, segments and derived series but keeps the settings: criteria
    // level and capacity.
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_TRUE(store.GetExcludedSegments().empty());
    EXPECT_TRUE(store.GetCleanSpO2().empty());
    EXPECT_TRUE(store.GetSpO2Histogram().empty());
    EXPECT_EQ(store.GetCriteriaLevel(), 90);
    EXPECT_EQ(store.GetCapacity(), CSampleStore::kDefaultCapacity);
}
