/*
 * Exercises CDeviceDisplay, a panel with three elements stacked on the right, a fourth along the
 * bottom, and a trend chart under the whole rectangle. MakeStore fills a sample store from two
 * per-index lambdas. Shown reads back the values a chart series displays, where a negative value
 * is a held reading drawn grey. PaintPanel paints onto a magenta bitmap, so any pixel the panel
 * leaves alone stays magenta. The tests load windows into the chart with LoadWindow, page them
 * with Move and paint them. They then check layout, window limits, held and leading gaps, the
 * status box, mouse tracking, captions and a full hour of drawing.
 */
#include "display/device_display.h"
#include "display_test_util.h"
#include "i18n/texts.h"
#include "recording/sample_store.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace displaytest;

namespace {

std::unique_ptr<CDeviceDisplay> MakePanel(const wxRect& rect = wxRect(0, 0, 800, 500)) {
    return std::make_unique<CDeviceDisplay>(rect, "1", kSpO2Colour, kPulseColour);
}

// A store of count samples; sample i is {pulse(i), spo2(i)}.
template <typename Pulse, typename SpO2>
std::unique_ptr<CSampleStore> MakeStore(int count, Pulse pulse, SpO2 spo2) {
    // Each lambda result is cast to uint8_t, so the generators here keep pulse and SpO2 within
    // 0..255.
    auto store = std::make_unique<CSampleStore>();
    for (int i = 0; i < count; ++i)
        store->AppendSample(static_cast<std::uint8_t>(pulse(i)),
                            static_cast<std::uint8_t>(spo2(i)));
    return store;
}

std::unique_ptr<CSampleStore> MakeSteadyStore(int count) {
    return MakeStore(
        count, [](int) { return 70; }, [](int) { return 95; });
}

// Series 0 is SpO2 and series 1 is pulse, as the tests below use them. Only the first
// GetShownCount values are read.
std::vector<int> Shown(const CTrendChart& chart, int series) {
    std::vector<int> v;
    const chart::TrendSeries& s = chart.GetSeries(series);
    for (int k = 0; k < s.GetShownCount(); ++k)
        v.push_back(s.GetValue(k));
    return v;
}

// redraw and withData are passed to Paint unchanged. Selecting wxNullBitmap detaches the bitmap
// from the DC before it is converted to an image.
wxImage PaintPanel(CDeviceDisplay& panel, const wxSize& target, bool redraw = true,
                   bool withData = true) {
    wxBitmap bitmap(target);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    panel.Paint(dc, redraw, withData);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

} // namespace

TEST(DeviceDisplay, LayoutAndABitmapThatOnlyGrows) {
    auto panel = MakePanel(wxRect(10, 20, 800, 600));
    // GetRect is placed at the origin, while GetPanelRect keeps the position given: (10, 20).
    EXPECT_EQ(panel->GetRect(), wxRect(0, 0, 800, 600));
    EXPECT_EQ(panel->GetPanelRect(), wxRect(10, 20, 800, 600));
    EXPECT_EQ(panel->GetElementRect(0), wxRect(600, 0, 200, 200));
    EXPECT_EQ(panel->GetElementRect(1), wxRect(600, 200, 200, 200));
    EXPECT_EQ(panel->GetElementRect(2), wxRect(600, 400, 200, 200));
    EXPECT_EQ(panel->GetElementRect(3), wxRect(0, 400, 600, 200));
    EXPECT_EQ(panel->GetElement(3)->GetRect(), wxRect(0, 400, 600, 200));
    EXPECT_EQ(panel->GetChartSize(), wxSize(800, 600));
    EXPECT_EQ(panel->GetBitmapSize(), wxSize(800, 600));
    // A new panel starts on a 600 s window with a 60 s step and minute labels, and shows one
    // message line.
    EXPECT_EQ(panel->GetChart()->GetLength(), 600);
    EXPECT_EQ(panel->GetChart()->GetStep(), 60);
    EXPECT_EQ(panel->GetChart()->GetFormatter(), &chart::MinutesLabel);
    EXPECT_EQ(panel->GetMessages(), std::vector<wxString>{"Warning  1"});

    // Wider than 800: the bitmap is replaced by one of the new size. The smaller rectangle that
    // follows keeps the 900x400 bitmap.
    panel->SetRect(wxRect(0, 0, 900, 400));
    EXPECT_EQ(panel->GetBitmapSize(), wxSize(900, 400)) << "wider: a new bitmap of the new size";
    panel->SetRect(wxRect(5, 6, 300, 200));
    EXPECT_EQ(panel->GetBitmapSize(), wxSize(900, 400)) << "never shrinks";

    // Only the panel's rectangle is copied, at its position, with a white border.
    const wxImage image = PaintPanel(*panel, wxSize(400, 300));
    const wxColour magenta(255, 0, 255);
    EXPECT_EQ(Pixel(image, 4, 50), magenta);
    EXPECT_EQ(Pixel(image, 5, 50), *wxWHITE);
    EXPECT_EQ(Pixel(image, 304, 50), *wxWHITE);
    EXPECT_EQ(Pixel(image, 305, 50), magenta);
    EXPECT_EQ(Pixel(image, 100, 206), magenta);

    panel->SetVisible(false);
    // A hidden panel paints nothing: all 400 * 300 pixels stay magenta.
    const wxImage hidden = PaintPanel(*panel, wxSize(400, 300));
    EXPECT_EQ(CountColour(hidden, wxRect(0, 0, 400, 300), magenta), 400 * 300);
}

TEST(DeviceDisplay, ReviewWindowsStayInsideTheRecording) {
    auto panel = MakePanel();
    // 400 samples in a 600 s window: start 0, end 600, and all 400 shown. Paging forward cannot
    // move past the end.
    auto store = MakeSteadyStore(400);
    panel->LoadWindow(&chart::MinutesLabel, 600, 60, *store, false, 0);
    int start = -1;
    int end = -1;
    panel->GetWindow(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 600);
    EXPECT_EQ(panel->GetSampleCount(), 400u);
    EXPECT_EQ(panel->GetChart()->GetSeries(0).GetShownCount(), 400);
    panel->Move(*store, 2, false);
    panel->GetWindow(&start, nullptr);
    EXPECT_EQ(start, 0) << "paging forward does not move it";

    auto night = MakeSteadyStore(20000);
    struct Case {
        int direction, expectedStart;
    };
    // 20000 samples in a 3600 s window: ±2 moves a whole window, ±1 one 300 s step, and 7 moves
    // nothing. The last start is 20000 - 3600 = 16400, so 14400 + 3600 clamps to 16400, and so
    // does a further step.
    panel->LoadWindow(&chart::MinutesLabel, 3600, 300, *night, false, 0);
    const Case moves[] = {{2, 3600}, {1, 3900}, {-1, 3600}, {-2, 0},    {-2, 0},    {7, 0},
                          {2, 3600}, {2, 7200}, {2, 10800}, {2, 14400}, {2, 16400}, {1, 16400}};
    for (const Case& c : moves) {
        panel->Move(*night, c.direction, false);
        panel->GetWindow(&start, nullptr);
        EXPECT_EQ(start, c.expectedStart) << "direction " << c.direction;
    }
    // At start 16400 the window runs to sample 19999, which is only 3600 values.
    EXPECT_EQ(panel->GetChart()->GetSeries(0).GetShownCount(), 3600) << "ends at the last sample";
    EXPECT_EQ(panel->GetChart()->GetFormatter(), &chart::MinutesLabel);

    // From start 100, 300 back: at the start.
    panel->LoadWindow(&chart::MinutesLabel, 3600, 300, *night, false, 100 - 16400);
    panel->LoadWindow(&chart::MinutesLabel, 3600, 300, *night, false, -300);
    panel->GetWindow(&start, nullptr);
    EXPECT_EQ(start, 0);
    // With enough samples after the start, the window shows length + 1 values.
    EXPECT_EQ(panel->GetChart()->GetSeries(0).GetShownCount(), 3601) << "length + 1 values";
}

TEST(DeviceDisplay, DeviceWindowEndsAtTheNewestSample) {
    auto panel = MakePanel();
    auto store = MakeStore(
        1000, [](int) { return 60; }, [](int i) { return 70 + i % 30; });
    // In device mode the window ends at the newest sample: 1000 - 60 = 940. Its 60 values are
    // samples 940..999, so index 40 is sample 980.
    panel->LoadWindow(&chart::SecondsLabel, 60, 10, *store, true, 0);
    int start = -1;
    panel->GetWindow(&start, nullptr);
    EXPECT_EQ(start, 940);
    const std::vector<int> spo2 = Shown(*panel->GetChart(), 0);
    ASSERT_EQ(spo2.size(), 60u);
    EXPECT_EQ(spo2.front(), 70 + 940 % 30);
    EXPECT_EQ(spo2[40], 70 + 980 % 30);
    EXPECT_EQ(spo2.back(), 70 + 999 % 30);
}

TEST(DeviceDisplay, MissingSecondsAndArtifactsInTheWindow) {
    // Samples 100..109 have no SpO2, 200..209 no pulse (255), 300..319 neither.
    auto store = MakeStore(
        1000,
        [](int i) { return (i >= 200 && i < 210)   ? 255
                           : (i >= 300 && i < 320) ? 0
                                                   : 60 + i % 9; },
        [](int i) { return (i >= 100 && i < 110) || (i >= 300 && i < 320) ? 0 : 90 + i % 7; });
    // Excluded segments are given as {start, length}.
    store->SetExcludedSegments({{150, 20}, {700, 50}});
    auto panel = MakePanel();

    // A window opening on a missing second starts with the last reading before it.
    panel->LoadWindow(&chart::MinutesLabel, 60, 10, *store, false, 305);
    int start = -1;
    panel->GetWindow(&start, nullptr);
    ASSERT_EQ(start, 305);
    std::vector<int> spo2 = Shown(*panel->GetChart(), 0);
    std::vector<int> pulse = Shown(*panel->GetChart(), 1);
    ASSERT_EQ(spo2.size(), 61u);
    EXPECT_EQ(spo2[0], 90 + 299 % 7) << "sample 299, valid";
    EXPECT_EQ(pulse[0], 60 + 299 % 9);
    EXPECT_EQ(spo2[1], -(90 + 299 % 7)) << "306 is missing: held, grey";
    EXPECT_EQ(spo2[14], -(90 + 299 % 7));
    EXPECT_EQ(spo2[15], 90 + 320 % 7) << "320 has a reading again";
    // Marked ranges are rekeyed to the window start (150 - 305 = -155) and keep their lengths.
    const std::map<int, int> shifted = {{150 - 305, 20}, {700 - 305, 50}};
    EXPECT_EQ(panel->GetChart()->GetMarkedRanges(), shifted);

    // Inside a window, missing values are held at the previous level (marker -1234).
    panel->LoadWindow(&chart::MinutesLabel, 600, 60, *store, false, -305);
    spo2 = Shown(*panel->GetChart(), 0);
    pulse = Shown(*panel->GetChart(), 1);
    EXPECT_EQ(spo2[100], -(90 + 99 % 7));
    EXPECT_EQ(pulse[100], 60 + 100 % 9) << "pulse valid while SpO2 is missing";
    EXPECT_EQ(pulse[205], -(60 + 199 % 9)) << "pulse 255 is no reading";
    EXPECT_EQ(spo2[205], 90 + 205 % 7);

    // The drawing: the held SpO2 stretch is grey.
    const wxImage image = PaintPanel(*panel, wxSize(800, 500));
    const chart::PlotArea& a = panel->GetChart()->GetPlotArea();
    const int y = chart::ValueY(a, 90 + 99 % 7, 70, 100);
    // The held SpO2 at index 105 is grey on the row of its value. The excluded band shows grey
    // near the top at index 160.
    EXPECT_EQ(Pixel(image, chart::PointX(a, 105, 600), y), kGrey);
    // The artifact band 150..169.
    EXPECT_EQ(Pixel(image, chart::PointX(a, 160, 600), a.top + 2), kGrey);

    // Seconds with no reading at the very start have no level to hold: not drawn.
    auto late = MakeStore(
        50, [](int i) { return i < 3 ? 0 : 70; }, [](int i) { return i < 3 ? 0 : 95; });
    // -1000 clamps to 0. The first three samples have no earlier reading, so they stay 0 and are
    // counted as leading values rather than held.
    panel->LoadWindow(&chart::MinutesLabel, 60, 10, *late, false, -1000);
    spo2 = Shown(*panel->GetChart(), 0);
    EXPECT_EQ((std::vector<int>(spo2.begin(), spo2.begin() + 4)), (std::vector<int>{0, 0, 0, 95}));
    EXPECT_EQ(panel->GetChart()->GetSeries(0).GetLeadingCount(), 3);
    // Opening on a missing second with no reading before it keeps the samples in place.
    panel->LoadWindow(&chart::MinutesLabel, 10, 10, *late, false, 1);
    panel->GetWindow(&start, nullptr);
    ASSERT_EQ(start, 1);
    spo2 = Shown(*panel->GetChart(), 0);
    EXPECT_EQ((std::vector<int>(spo2.begin(), spo2.begin() + 3)), (std::vector<int>{0, 0, 95}));
}

TEST(DeviceDisplay, EmptyStoreLeavesTheChartEmpty) {
    auto panel = MakePanel();
    CSampleStore store;
    panel->GetChart()->SetMarkedRanges({{1, 2}});
    // Loading an empty store clears the earlier marked ranges. The chart length becomes 1 rather
    // than 0, and painting must still complete.
    panel->LoadWindow(&chart::MinutesLabel, 0, 3600, store, false, 0);
    EXPECT_EQ(panel->GetChart()->GetSeries(0).GetShownCount(), 0);
    EXPECT_TRUE(panel->GetChart()->GetMarkedRanges().empty());
    EXPECT_EQ(panel->GetChart()->GetLength(), 1);
    PaintPanel(*panel, wxSize(800, 500));
}

TEST(DeviceDisplay, StatusBoxShowsTwoToFiveLines) {
    auto panel = MakePanel(wxRect(0, 0, 800, 500));
    auto store = MakeStore(
        600, [](int) { return 60; }, [](int) { return 85; });
    panel->LoadWindow(&chart::MinutesLabel, 600, 60, *store, false, 0);
    // The box is 500x110, centred in the 800x500 panel at (150, 195).
    const wxRect box((800 - 500) / 2, (500 - 110) / 2, 500, 110);
    const wxColour yellow(192, 192, 127);

    const wxImage plain = PaintPanel(*panel, wxSize(800, 500));
    // With only the default message line, no box is drawn, so the top row stays free of black.
    EXPECT_EQ(CountColour(plain, wxRect(box.x, box.y, box.width, 1), *wxBLACK), 0)
        << "one line: no box";

    // At most five lines are kept.
    panel->SetMessages({"Receiving data", "1200 samples", "3", "4", "5", "sixth"});
    EXPECT_EQ(panel->GetMessages().size(), 5u) << "a sixth text is ignored";
    const wxImage boxed = PaintPanel(*panel, wxSize(800, 500));
    SaveOutput(boxed, "status_box");
    // Two black frame lines, then the pale yellow of the second pass (black OR yellow).
    EXPECT_EQ(Pixel(boxed, box.x + 100, box.y), *wxBLACK);
    EXPECT_EQ(Pixel(boxed, box.x + 100, box.y + 1), *wxBLACK);
    EXPECT_EQ(Pixel(boxed, box.x + 100, box.y + 2), yellow);
    EXPECT_EQ(Pixel(boxed, box.x + 100, box.y + 3), yellow);
    EXPECT_EQ(Pixel(boxed, box.GetRight() - 2, box.y + 50), yellow);
    // Red text on the lines.
    EXPECT_GT(CountColour(boxed, wxRect(box.x + 10, box.y + 5, 200, 18), kRed), 20);
    // Text lines are 18 px apart from box.y + 5, so the fifth line starts at box.y + 77.
    EXPECT_GT(CountColour(boxed, wxRect(box.x + 10, box.y + 5 + 4 * 18, 100, 18), kRed), 5);
    // Inside, the chart shows through: white stays white, the trace is tinted by the box.
    EXPECT_EQ(Pixel(boxed, box.x + 400, box.y + 100), *wxWHITE);
    const chart::PlotArea& a = panel->GetChart()->GetPlotArea();
    const int traceY = chart::ValueY(a, 85, 70, 100);
    ASSERT_TRUE(box.Contains(wxPoint(box.x + 450, traceY)));
    EXPECT_EQ(Pixel(plain, box.x + 450, traceY), kSpO2Colour);
    // The box colour is ORed into the chart beneath it: white stays white, and the trace's colour
    // is ORed with the yellow.
    EXPECT_EQ(Pixel(boxed, box.x + 450, traceY), wxColour(192, 200 | 192, 127));

    panel->ResetMessages();
    // ResetMessages returns to a single line and Reset empties the chart, so the box's yellow is
    // white again.
    panel->Reset();
    const wxImage cleared = PaintPanel(*panel, wxSize(800, 500));
    EXPECT_EQ(Pixel(cleared, box.x + 100, box.y + 2), *wxWHITE);
    EXPECT_EQ(panel->GetChart()->GetSeries(0).GetShownCount(), 0);
    EXPECT_EQ(panel->GetMessages().size(), 1u);
}

TEST(DeviceDisplay, TrackMouseOnlyOnTheChart) {
    // Points are in parent coordinates. The panel spans x 100..699 and y 50..449, and anything
    // outside returns 0 and leaves the SpO2 limit at 70.
    auto panel = MakePanel(wxRect(100, 50, 600, 400));
    auto store = MakeSteadyStore(1000);
    panel->LoadWindow(&chart::MinutesLabel, 600, 60, *store, false, 0);
    CTrendChart& chart = *panel->GetChart();
    const chart::PlotArea& a = chart.GetPlotArea();

    EXPECT_EQ(panel->TrackMouse(wxPoint(100 + 600, 100)), 0);
    EXPECT_EQ(panel->TrackMouse(wxPoint(99, 100)), 0);
    EXPECT_EQ(panel->TrackMouse(wxPoint(300, 50 + 400)), 0);
    EXPECT_EQ(chart.GetLimitLevel(0), 70) << "nothing changed";
    // Near the left axis at the top of the plot the result is 100; at the right axis at the bottom
    // it is kPulseLimitBase + 30. Inside the plot there is no limit, and the cursor is shown
    // instead.
    EXPECT_EQ(panel->TrackMouse(wxPoint(100 + 2, 50 + a.top)), 100);
    EXPECT_EQ(panel->TrackMouse(wxPoint(100 + a.right + 2, 50 + a.bottom)),
              CTrendChart::kPulseLimitBase + 30);
    EXPECT_EQ(panel->TrackMouse(wxPoint(100 + (a.left + a.right) / 2, 50 + a.top + 10)),
              CTrendChart::kNoLimit);
    EXPECT_TRUE(chart.IsCursorShown());
}

TEST(DeviceDisplay, UpdateTextsTakesTheCurrentLanguage) {
    auto panel = MakePanel();
    // The texts are restored right after UpdateTexts, yet the new captions remain afterwards, so
    // the panel keeps its own copies.
    i18n::TextTable saved = i18n::CurrentTexts();
    i18n::CurrentTexts()[10006] = u"Sat";
    i18n::CurrentTexts()[10009] = u"PULS";
    panel->UpdateTexts();
    i18n::CurrentTexts() = saved;
    auto* pulse = dynamic_cast<CParamDisplay*>(panel->GetElement(1));
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->GetCaption(), "PULS (bpm)");
    wxBitmap scratch(10, 10);
    wxMemoryDC dc(scratch);
    dc.SetFont(*wxNORMAL_FONT);
    // The SpO2 caption's width places the readout.
    wxCoord w = 0, h = 0;
    dc.GetTextExtent("Sat (%)", &w, &h);
    panel->GetChart()->HitTest(wxPoint(400, 200));
    // The readout's first x is the width of the new SpO2 caption in the normal font, plus 30.
    EXPECT_EQ(panel->GetChart()->GetReadout(dc).positions[0].x, w + 30);
}

TEST(DeviceDisplay, RendersAnHourOfARecording) {
    // A night starting 23:41:07: SpO2 around 95 with desaturations to 84, pulse around 65.
    const int count = 3 * 3600;
    // Three hours of samples (10800), with no readings at 5000..5039. Every 420 s a 60 s dip
    // reaches 11 at phase 30, taking the 95..97 base as low as 84.
    auto store = MakeStore(
        count,
        [](int i) {
            if (i >= 5000 && i < 5040)
                return 0;
            return 62 + static_cast<int>(6 * std::sin(i / 200.0)) + (i / 13) % 4;
        },
        [](int i) {
            if (i >= 5000 && i < 5040)
                return 0;
            const int phase = i % 420;
            const int dip = phase < 60 ? 11 - std::abs(30 - phase) / 3 : 0;
            return 95 + (i / 97) % 3 - dip;
        });
    store->SetExcludedSegments({{4200, 300}});
    auto panel = MakePanel(wxRect(0, 0, 1200, 600));
    panel->SetTimeOffset(23 * 3600 + 41 * 60 + 7);
    panel->GetChart()->SetCriteriaLevel(store->GetCriteriaLevel());
    // The window starts 3000 s in and is one hour long, so it covers the excluded 4200..4499 and
    // the gap.
    panel->LoadWindow(&chart::MinutesLabel, 3600, 300, *store, false, 3000);
    CTrendChart& chart = *panel->GetChart();
    ASSERT_EQ(chart.GetStart(), 3000);
    const chart::PlotArea& a = chart.GetPlotArea();
    PaintPanel(*panel, wxSize(1200, 600));
    // Moving over index 1950 at mid-height shows the cursor, which the readout check below needs.
    panel->TrackMouse(wxPoint(chart::PointX(a, 1950, 3600), (a.top + a.bottom) / 2));
    ASSERT_TRUE(chart.IsCursorShown());

    const wxImage image = PaintPanel(*panel, wxSize(1200, 600), true, false);
    SaveOutput(image, "view_hour");
    int trace = 0;
    int pulseTrace = 0;
    // Every 60th column of the hour is sampled; more than 50 of these 60 columns must hold each
    // trace colour.
    for (int k = 0; k < 3600; k += 60) {
        trace += CountColour(image, wxRect(chart::PointX(a, k, 3600), a.top, 1, a.bottom - a.top),
                             kSpO2Colour) > 0;
        pulseTrace +=
            CountColour(image, wxRect(chart::PointX(a, k, 3600), a.top, 1, a.bottom - a.top),
                        kPulseColour) > 0;
    }
    EXPECT_GT(trace, 50);
    EXPECT_GT(pulseTrace, 50);
    // Index 1350 is sample 4350, inside the excluded 4200..4499.
    EXPECT_EQ(Pixel(image, chart::PointX(a, 1350, 3600), a.top + 2), kGrey) << "artifact band";
    const int cy = chart::ValueY(a, 88, 70, 100);
    // More than 100 red pixels must lie along the row of value 88.
    EXPECT_GT(CountColour(image, wxRect(a.left, cy, a.right - a.left, 1), kRed), 100);
    EXPECT_GT(CountTinted(image, wxRect(a.left, a.bottom + 3, a.right - a.left, 14), *wxBLACK), 100)
        << "time labels";
    wxBitmap scratch(10, 10);
    wxMemoryDC dc(scratch);
    dc.SetFont(*wxNORMAL_FONT);
    const CTrendChart::Readout r = chart.GetReadout(dc);
    // Clock time is the offset (85267) plus the start plus the cursor index, less a day once it
    // passes midnight. With an index near 1950, that is about 01:03.
    const int t = 23 * 3600 + 41 * 60 + 7 + 3000 + chart.GetCursorIndex() - 86400;
    EXPECT_EQ(r.texts[2], wxString::Format("time: %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60));
    EXPECT_GT(CountTinted(image, wxRect(r.positions[2], wxSize(100, 18)), *wxBLACK), 30);
}
