#include "i18n/texts.h"
#include "report/page_layout.h"
#include "report/report_text.h"
#include "text/utf16.h"

#include <gtest/gtest.h>

using namespace report;

TEST(ReportText, FiguresAndLocalisedFormats) {
    EXPECT_EQ(FormatFixed1(0), u"0.0");
    EXPECT_EQ(FormatFixed1(14.4), u"14.4");
    EXPECT_EQ(FormatFixed1(16.6666), u"16.7");
    EXPECT_EQ(FigureText(std::optional<double>()), u"----");
    EXPECT_EQ(FigureText(std::optional<int>(87)), u"87");
    EXPECT_EQ(PadLeft(u"1.5"), u"  1.5");
    EXPECT_EQ(PadLeft(u"123456"), u"123456");

    std::u16string out;
    EXPECT_TRUE(FormatInts(u"Page  %2d  /  %2d", {3, 12}, out));
    EXPECT_EQ(out, u"Page   3  /  12");
    EXPECT_TRUE(FormatInts(u"Time(min) < %d%%", {88}, out));
    EXPECT_EQ(out, u"Time(min) < 88%");
    EXPECT_TRUE(FormatInts(u"%02d|%-3d|%03d", {7, 5, -4}, out));
    EXPECT_EQ(out, u"07|5  |-04");
    // Anything but %d, or a wrong number of them, is refused.
    for (const char16_t* bad : {u"%s", u"%d %d", u"%", u"%f", u"%n"})
        EXPECT_FALSE(FormatInts(bad, {1}, out)) << text::ToUtf8(bad);
    EXPECT_FALSE(FormatInts(u"no numbers", {1}, out));

    // A translation that does not fit its arguments falls back to the English text.
    i18n::CurrentTexts()[10073] = u"Zeit < %s";
    i18n::CurrentTexts()[10074] = u"Ereignisse < %d%%";
    EXPECT_EQ(TextWithInts(10073, {88}), u"Time(min) < 88%");
    EXPECT_EQ(TextWithInts(10074, {90}), u"Ereignisse < 90%");
    i18n::CurrentTexts().clear();
}

TEST(ReportText, TimesOfDayAndIntervals) {
    EXPECT_EQ(FormatHms(0), u"00:00:00");
    EXPECT_EQ(FormatHms(90061), u"25:01:01");
    EXPECT_EQ(StartTimeOfDay(u"03/05/24 14:07:09"), 14 * 3600 + 7 * 60 + 9);
    EXPECT_EQ(StartTimeOfDay(u""), 0);
    EXPECT_EQ(StartTimeOfDay(u"03/05/24 xx:07"), 7 * 60);

    const std::pair<long long, int> summary[] = {
        {0, 10},     {60, 10},     {61, 30},      {180, 30},     {181, 60},
        {900, 60},   {901, 300},   {2400, 300},   {2401, 600},   {3600, 600},
        {7200, 600}, {7201, 1800}, {14400, 1800}, {14401, 3600}, {87382, 3600}};
    for (const auto& [count, interval] : summary)
        EXPECT_EQ(SummaryLabelInterval(count), interval) << count;

    EXPECT_EQ(StripLabelInterval(600), 100);
    EXPECT_EQ(StripLabelInterval(3600), 600);
    EXPECT_EQ(StripLabelInterval(59), 10); // integer step 0 would divide by zero
    EXPECT_EQ(StripLabelInterval(0), 10);
}

TEST(ReportText, TimeAxisLabels) {
    // 00:59:50 + 600 s with a 100 s interval: labels at 01:00, 01:01:40, ...
    auto labels = TimeAxisLabels(3590, 600, 100);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0].offset, 10);
    EXPECT_EQ(labels[0].text, u"01:00");
    EXPECT_EQ(labels[1].text, u"01:01:40");
    EXPECT_EQ(labels[5].offset, 510);

    // Whole hours with an hourly interval read as hours only, wrapping at midnight; the range
    // end is labelled too.
    labels = TimeAxisLabels(23 * 3600, 7200, 3600);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, u"23");
    EXPECT_EQ(labels[1].text, u"00");
    EXPECT_EQ(labels[2].offset, 7200);

    EXPECT_EQ(TimeOfDayLabel(3600, 600), u"01:00");
    EXPECT_TRUE(TimeAxisLabels(0, 100, 0).empty());
}

TEST(ReportText, WrapValueLines) {
    const TextMeasure tenPerChar = [](const std::u16string& s) {
        return static_cast<int>(s.size()) * 10;
    };
    // Lines split at CR, LF and CR LF, then joined while they fit.
    EXPECT_EQ(WrapValueLines(u"abc\r\ndef\nghi", tenPerChar, 100),
              (std::vector<std::u16string>{u"abc def", u"ghi"}));
    EXPECT_EQ(WrapValueLines(u"", tenPerChar, 100), (std::vector<std::u16string>{u""}));
    // A line too long for the page breaks at spaces, a word too long inside it.
    EXPECT_EQ(WrapValueLines(u"aaaa bbbb cccc dddd", tenPerChar, 100),
              (std::vector<std::u16string>{u"aaaa bbbb", u"cccc dddd"}));
    EXPECT_EQ(WrapValueLines(u"abcdefghijklmnopqrstuvwxy", tenPerChar, 100),
              (std::vector<std::u16string>{u"abcdefghi", u"jklmnopqr", u"stuvwxy"}));
    // No room at all still ends, one character a line.
    EXPECT_EQ(WrapValueLines(u"ab", tenPerChar, 0).size(), 2u);
}

TEST(PageLayout, DerivesEverythingFromThePageWidth) {
    const PageLayout a4 = ComputePageLayout({0, 0, 2400, 3394}, 96);
    EXPECT_EQ(a4.unit, 300);
    EXPECT_EQ(a4.content.width, 2040);
    EXPECT_EQ(a4.content.x, 180);
    EXPECT_EQ(a4.content.height, 3054);
    EXPECT_EQ(a4.content.y, 170);
    EXPECT_EQ(a4.column, 255);
    EXPECT_EQ(a4.rule, 4);
    EXPECT_EQ(a4.gap, 4);
    EXPECT_EQ(a4.smallGap, 3);
    EXPECT_EQ(a4.titlePoints, 38); // 37.5 rounds up
    EXPECT_EQ(a4.textPoints, 28);
    EXPECT_EQ(a4.penWidth, 4);
    EXPECT_EQ(a4.stripChartHeight, 408 * 48 / 35);
    EXPECT_EQ(a4.fullStudyHeight, 408 * 24 / 35);

    const PageLayout none = ComputePageLayout({0, 0, 0, 0}, 0);
    EXPECT_EQ(none.penWidth, 1);
    EXPECT_GE(none.textPoints, 1);
    EXPECT_EQ(ScaleOffset(5, 100, 0), 0);
    EXPECT_EQ(ScaleOffset(87382, 4000, 87382), 4000);
}
