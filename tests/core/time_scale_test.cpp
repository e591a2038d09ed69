/*
 * Checks how the frame layer turns a time span into a time axis. ChooseTimeScale takes a window
 * length, or -1 with a sample count, and returns a label style and grid step. MarkedScaleButton
 * picks the scale button to mark. TimeOffsetFromStartText reads the clock time out of a start text
 * as seconds. Each test is a table of inputs and expected outputs, so neighbouring cases can be
 * compared.
 */
#include "frame/time_scale.h"

#include <gtest/gtest.h>

using frame::ChooseTimeScale;
using frame::LabelStyle;
using frame::MarkedScaleButton;
using frame::ScaleButton;

// The table pins the edges. Only 60 gets seconds labels. 61 and 90 move to minutes with a 60 s
// step, and 601 steps 300. Below every listed length, 30 and 0 fall back to the hourly step, like
// 5000 and above.
TEST(TimeScale, LengthsPickLabelStyleAndGridStep) {
    const struct {
        int length;
        LabelStyle style;
        int step;
    } cases[] = {
        {60, LabelStyle::Seconds, 10},     {600, LabelStyle::Minutes, 60},
        {1800, LabelStyle::Minutes, 60},   {3600, LabelStyle::Minutes, 300},
        {30, LabelStyle::Minutes, 3600},   {61, LabelStyle::Minutes, 60},
        {90, LabelStyle::Minutes, 60},     {601, LabelStyle::Minutes, 300},
        {5400, LabelStyle::Minutes, 3600}, {7200, LabelStyle::Minutes, 3600},
        {5000, LabelStyle::Minutes, 3600}, {0, LabelStyle::Minutes, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // In every case the chosen scale hands the requested length back unchanged.
        const auto scale = ChooseTimeScale(c.length);
        EXPECT_EQ(scale.length, c.length);
        EXPECT_EQ(scale.style, c.style);
        EXPECT_EQ(scale.step, c.step);
    }
}

// With length -1 the sample count becomes the length and the labels are always minutes: a count of
// 60 steps 3600, unlike the fixed length 60, which gets seconds labels and a 10 s step.
TEST(TimeScale, AllDataSpansTheRecordingWithMinuteLabels) {
    const struct {
        int count;
        int step;
    } cases[] = {{5000, 3600}, {60, 3600}, {600, 60}, {3600, 300}, {0, 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto scale = ChooseTimeScale(-1, c.count);
        EXPECT_EQ(scale.length, c.count);
        EXPECT_EQ(scale.style, LabelStyle::Minutes);
        EXPECT_EQ(scale.step, c.step);
    }
}

TEST(TimeScale, OnlyTheThreeFixedLengthsMarkTheirButtons) {
    EXPECT_EQ(MarkedScaleButton(60), ScaleButton::OneMinute);
    EXPECT_EQ(MarkedScaleButton(600), ScaleButton::TenMinutes);
    EXPECT_EQ(MarkedScaleButton(3600), ScaleButton::OneHour);
    // All data (-1) and any length other than 60, 600 or 3600 leave the Manual button marked.
    for (int length : {-1, 1800, 30, 5000})
        EXPECT_EQ(MarkedScaleButton(length), ScaleButton::Manual) << length;
}

// The offset is hours * 3600 + minutes * 60 + seconds, read after the date: 14:30:05 gives 52205.
TEST(TimeScale, TimeOffsetReadsHoursMinutesSecondsOfTheStartText) {
    EXPECT_EQ(frame::TimeOffsetFromStartText(u"08/15/12 14:30:05"), 14 * 3600 + 30 * 60 + 5);
    EXPECT_EQ(frame::TimeOffsetFromStartText(u"01/02/03 00:00:59"), 59);
    // A field that does not read as a number counts 0; the others still count.
    EXPECT_EQ(frame::TimeOffsetFromStartText(u"08/15/12 xx:30:05"), 30 * 60 + 5);
    // A cut-off time still counts what is there: 14 hours and 3 minutes, with nothing added for
    // the seconds.
    EXPECT_EQ(frame::TimeOffsetFromStartText(u"08/15/12 14:3"), 14 * 3600 + 3 * 60);
    EXPECT_EQ(frame::TimeOffsetFromStartText(u""), 0);
    // A text in another layout yields 0 here, as the empty text does.
    EXPECT_EQ(frame::TimeOffsetFromStartText(u"Wed Aug 15 14:30:05 2012"), 0);
}
