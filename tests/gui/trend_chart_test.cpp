#include "display/trend_chart.h"
#include "display_test_util.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <wx/graphics.h>

using namespace displaytest;

namespace {

// One hour of a night: SpO2 around 95 with dips, pulse around 70, a missing stretch and an
// artifact, starting at 22:13:20.
struct Night {
    static constexpr int kStart = 22 * 3600 + 13 * 60 + 20;
    static int SpO2(int i) {
        if (i >= 2000 && i < 2060)
            return 0; // probe off
        const int dip = (i % 600) < 40 ? 9 - std::abs(20 - i % 600) / 3 : 0;
        return 95 + static_cast<int>(2 * std::sin(i / 50.0)) - dip;
    }
    static int Pulse(int i) {
        if (i >= 2000 && i < 2060)
            return 0;
        return 70 + static_cast<int>(8 * std::sin(i / 130.0)) + (i % 7);
    }
};

void LoadNight(CTrendChart& chart, int length, int step) {
    chart.SetTimeWindow(&chart::MinutesLabel, 0, length, step);
    chart.SetTimeOffset(Night::kStart);
    for (int i = 0; i <= length; ++i) {
        const int pair[2] = {Night::SpO2(i), Night::Pulse(i)};
        chart.AddSample(nullptr, wxPoint(), pair);
    }
}

} // namespace

namespace {

// Rows of column x that have exactly colour c.
int ColumnCount(const wxImage& image, int x, const chart::PlotArea& a, const wxColour& c) {
    return CountColour(image, wxRect(x, a.top, 1, a.bottom - a.top + 1), c);
}

} // namespace

TEST(TrendChart, DrawsTracesBandsCriteriaLineAndReadout) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(1200, 600)));
    LoadNight(*chart, 3600, 300);
    chart->SetMarkedRanges({{1200, 180}, {-50, 40}, {3700, 10}});
    chart->SetCriteriaLevel(88);
    const chart::PlotArea& a = chart->GetPlotArea();
    chart->HitTest(wxPoint(chart::PointX(a, 1830, 3600), (a.top + a.bottom) / 2));
    const wxImage image = Render(*chart);
    SaveOutput(image, "trend_chart_hour");

    // Both traces, in their colours.
    const int x = chart::PointX(a, 500, 3600);
    EXPECT_GT(ColumnCount(image, x, a, kSpO2Colour), 0);
    EXPECT_GT(ColumnCount(image, x, a, kPulseColour), 0);
    // The SpO2 trace passes through the level of sample 500.
    const int y = chart::ValueY(a, Night::SpO2(500), 70, 100);
    EXPECT_EQ(Pixel(image, x, y), kSpO2Colour);

    // The band fills the plot's height between its points; ranges outside the window do not.
    const int bandX = chart::PointX(a, 1290, 3600);
    EXPECT_EQ(Pixel(image, bandX, a.top + 3), kGrey);
    EXPECT_EQ(Pixel(image, bandX, a.bottom - 3), kGrey);
    EXPECT_EQ(Pixel(image, chart::PointX(a, 1190, 3600), a.top + 3), *wxWHITE);
    EXPECT_EQ(CountColour(image, wxRect(a.left + 1, a.top + 1, 20, 5), kGrey), 0);

    // The dotted criteria line at 88 crosses the plot in red.
    const int cy = chart::ValueY(a, 88, 70, 100);
    EXPECT_GT(CountColour(image, wxRect(a.left + 1, cy, a.right - a.left, 1), kRed),
              (a.right - a.left) / 4);
    // One row only (away from its level, written above its left end).
    EXPECT_EQ(CountColour(image, wxRect(a.left + 60, cy - 1, a.right - a.left - 60, 1), kRed), 0);
    EXPECT_EQ(CountColour(image, wxRect(a.left + 60, cy + 1, a.right - a.left - 60, 1), kRed), 0);
    EXPECT_GT(CountTinted(image, wxRect(a.left + 10, cy - 12, 20, 12), kRed), 5);

    // The readout: values under the cursor and the time of day.
    wxBitmap scratch(10, 10);
    wxMemoryDC dc(scratch);
    dc.SetFont(*wxNORMAL_FONT);
    const CTrendChart::Readout r = chart->GetReadout(dc);
    const int k = chart->GetCursorIndex();
    EXPECT_NEAR(k, 1830, 3);
    EXPECT_EQ(r.texts[0], wxString::Format("SpO2: %2d", Night::SpO2(k)));
    EXPECT_EQ(r.texts[1], wxString::Format("Pulse: %3d", Night::Pulse(k)));
    const int t = Night::kStart + k;
    EXPECT_EQ(r.texts[2], wxString::Format("time: %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60));
    EXPECT_EQ(r.gap, 10);
    EXPECT_GT(CountTinted(image, wxRect(r.positions[0], wxSize(60, 18)), kSpO2Colour), 20);
    EXPECT_GT(CountTinted(image, wxRect(r.positions[1], wxSize(60, 18)), kPulseColour), 20);
    // The cursor line in light grey, over the whole plot height where nothing covers it.
    EXPECT_EQ(Pixel(image, chart::PointX(a, k, 3600), a.top + 2), wxColour(192, 192, 192));

    // Time labels below the plot.
    EXPECT_GT(CountTinted(image, wxRect(a.left, a.bottom + 3, a.right - a.left, 14), *wxBLACK),
              100);
}

TEST(TrendChart, MissingSecondsAreGreyAtTheHeldLevel) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(800, 400)));
    chart->SetTimeWindow(nullptr, 0, 100, 10);
    for (int i = 0; i <= 100; ++i) {
        const int spo2 = i < 40 ? 90 : i < 60 ? 0 : 80;
        const int pair[2] = {spo2, 100};
        chart->AddSample(nullptr, wxPoint(), pair);
    }
    const chart::PlotArea& a = chart->GetPlotArea();
    const wxImage image = Render(*chart);
    const int held = chart::ValueY(a, 90, 70, 100);
    EXPECT_EQ(Pixel(image, chart::PointX(a, 50, 100), held), kGrey);
    EXPECT_EQ(Pixel(image, chart::PointX(a, 20, 100), held), kSpO2Colour);
    // The segment into the first reading after the gap is coloured again.
    const int x59 = chart::PointX(a, 59, 100);
    const int x60 = chart::PointX(a, 60, 100);
    EXPECT_EQ(Pixel(image, (x59 + x60) / 2, (held + chart::ValueY(a, 80, 70, 100)) / 2),
              kSpO2Colour);
}

TEST(TrendChart, NothingIsDrawnBeforeTheFirstReading) {
    // A recording that begins with 20 seconds without data.
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(800, 400)));
    chart->SetTimeWindow(nullptr, 0, 100, 10);
    for (int i = 0; i <= 100; ++i) {
        const int pair[2] = {i < 20 ? -1234 : 96, i < 20 ? -1234 : 60};
        chart->AddSample(nullptr, wxPoint(), pair);
    }
    const chart::PlotArea& a = chart->GetPlotArea();
    chart->HitTest(wxPoint(a.left - 5, a.top)); // the SpO2 limit line to the top, out of the way
    const wxImage image = Render(*chart);
    SaveOutput(image, "trend_chart_late_start");
    const int x20 = chart::PointX(a, 20, 100);
    // No stroke rises from the scale minimum to the first reading.
    const int xm = (chart::PointX(a, 19, 100) + x20) / 2;
    EXPECT_EQ(Pixel(image, xm, (a.bottom + chart::ValueY(a, 96, 70, 100)) / 2), *wxWHITE);
    EXPECT_EQ(Pixel(image, xm, (a.bottom + chart::ValueY(a, 60, 30, 255)) / 2), *wxWHITE);
    // Nothing at all before it.
    // (below the SpO2 limit's level, written under its line at the top)
    const wxRect before(a.left + 3, a.top + 16, x20 - a.left - 5, a.bottom - a.top - 16);
    for (const wxColour& c : {kSpO2Colour, kPulseColour, kGrey})
        EXPECT_EQ(CountColour(image, before, c), 0) << c.GetAsString();
    // From the first reading on, both traces.
    EXPECT_EQ(Pixel(image, chart::PointX(a, 50, 100), chart::ValueY(a, 96, 70, 100)), kSpO2Colour);
    EXPECT_EQ(Pixel(image, chart::PointX(a, 50, 100), chart::ValueY(a, 60, 30, 255)), kPulseColour);
}

TEST(TrendChart, ReducedLinesGiveTheSamePixelsAsEverySegment) {
    // Heights giving trace widths 2, 3 and 4; a dense window with gaps.
    for (const int height : {400, 700, 900}) {
        std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(700, height)));
        chart->SetTimeWindow(nullptr, 0, 20000, 3600);
        for (int i = 0; i <= 20000; ++i) {
            const bool missing = (i / 211) % 6 == 2 || i % 97 == 0;
            const int pair[2] = {missing ? 0 : 70 + (i * 7919) % 31,
                                 missing ? 0 : 40 + (i * 104729) % 200};
            chart->AddSample(nullptr, wxPoint(), pair);
        }
        auto draw = [&](bool segments) {
            wxBitmap bitmap(chart->GetSize());
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            if (!segments) {
                chart->DrawTraces(dc); // what the chart draws
            } else {
                dc.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_NONE);
                const chart::PlotArea& a = chart->GetPlotArea();
                const int width = std::max((a.bottom - a.top) / 200, 2);
                for (int s = 0; s < 2; ++s) {
                    const chart::TrendSeries& series = chart->GetSeries(s);
                    const auto& p = series.GetPoints();
                    for (int k = series.GetLeadingCount() + 1; k < series.GetShownCount(); ++k) {
                        dc.SetPen(wxPen(series.GetValue(k) < 0 ? kGrey : chart->GetSeriesColour(s),
                                        width));
                        dc.DrawLine(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y);
                    }
                }
            }
            dc.SelectObject(wxNullBitmap);
            return bitmap.ConvertToImage();
        };
        const wxImage reduced = draw(false);
        const wxImage segments = draw(true);
        const size_t bytes = 3 * static_cast<size_t>(reduced.GetWidth()) * reduced.GetHeight();
        int different = 0;
        for (size_t i = 0; i < bytes; ++i)
            different += reduced.GetData()[i] != segments.GetData()[i];
        EXPECT_EQ(different, 0) << "height " << height;
    }
}

TEST(TrendChart, CursorMoveReusesTheSavedLayer) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(900, 500)));
    LoadNight(*chart, 3600, 300);
    chart->SetMarkedRanges({{600, 300}});
    chart->SetCriteriaLevel(88);
    const chart::PlotArea& a = chart->GetPlotArea();
    const size_t bytes = 3 * 900 * 500;
    const wxImage before = Render(*chart);

    // Moving the cursor without redrawing the data gives the picture of a full redraw.
    chart->HitTest(wxPoint((a.left + a.right) / 2, a.top + 20));
    const wxImage quick = Render(*chart, true, false);
    const wxImage full = Render(*chart, true, true);
    EXPECT_EQ(memcmp(quick.GetData(), full.GetData(), bytes), 0);
    EXPECT_NE(memcmp(before.GetData(), full.GetData(), bytes), 0) << "the cursor shows";

    // The saved layer is the data as last drawn: new data shows only after a redraw with it.
    chart->SetTimeWindow(&chart::MinutesLabel, 0, 3600, 300);
    const int x = chart::PointX(a, 500, 3600);
    const wxImage stale = Render(*chart, true, false);
    EXPECT_EQ(memcmp(stale.GetData(), before.GetData(), bytes), 0)
        << "cursor hidden by the new window; old traces and axes from the saved layer";
    const wxImage fresh = Render(*chart, true, true);
    EXPECT_EQ(CountColour(fresh, wxRect(x, a.top, 1, a.bottom - a.top), kSpO2Colour), 0);
}

TEST(TrendChart, EveryRoutinePutsBackPenBrushFontAndTextColour) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(600, 300)));
    LoadNight(*chart, 600, 60);
    chart->SetMarkedRanges({{100, 50}});
    chart->SetCriteriaLevel(90);
    chart->HitTest(wxPoint(300, 150));
    ASSERT_TRUE(chart->IsCursorShown());
    wxBitmap bitmap(600, 300);
    wxMemoryDC dc(bitmap);
    const wxPen pen(wxColour(1, 2, 3), 3, wxPENSTYLE_SHORT_DASH);
    const wxBrush brush(wxColour(4, 5, 6), wxBRUSHSTYLE_CROSSDIAG_HATCH);
    const wxFont font(17, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_LIGHT);
    const wxColour text(7, 8, 9);
    dc.SetPen(pen);
    dc.SetBrush(brush);
    dc.SetFont(font);
    dc.SetTextForeground(text);
    const std::pair<const char*, void (CTrendChart::*)(wxDC&) const> routines[] = {
        {"bands", &CTrendChart::DrawMarkedRanges},
        {"traces", &CTrendChart::DrawTraces},
        {"time axis", &CTrendChart::DrawTimeAxis},
        {"value axes", &CTrendChart::DrawValueAxes},
        {"cursor", &CTrendChart::DrawCursor},
        {"reference lines", &CTrendChart::DrawReferenceLines},
    };
    for (const auto& [name, routine] : routines) {
        (chart.get()->*routine)(dc);
        EXPECT_EQ(dc.GetPen(), pen) << name;
        EXPECT_EQ(dc.GetBrush(), brush) << name;
        EXPECT_EQ(dc.GetFont(), font) << name;
        EXPECT_EQ(dc.GetTextForeground(), text) << name;
    }
}

TEST(TrendChart, MouseSetsLimitsAndMovesTheCursor) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(700, 400)));
    chart->SetTimeWindow(nullptr, 1000, 1300, 60);
    for (int i = 0; i < 200; ++i) {
        const int pair[2] = {i < 100 ? 90 : 0, 80};
        chart->AddSample(nullptr, wxPoint(), pair);
    }
    const chart::PlotArea& a = chart->GetPlotArea();
    EXPECT_EQ(chart->GetLimitLevel(CTrendChart::kSpO2), 70) << "starts at the minimum";
    EXPECT_EQ(chart->GetLimitLevel(CTrendChart::kPulse), 255) << "starts at the maximum";

    // Margins: limits on each scale.
    EXPECT_EQ(chart->HitTest(wxPoint(a.left - 1, a.top)), 100);
    EXPECT_EQ(chart->HitTest(wxPoint(5, a.bottom + 30)), 70);
    EXPECT_EQ(chart->HitTest(wxPoint(a.right + 1, a.bottom)), CTrendChart::kPulseLimitBase + 30);
    EXPECT_EQ(chart->GetLimitLevel(CTrendChart::kPulse), 30);

    // Inside: the cursor, with the held level of a missing second as its value.
    const int x150 = chart::PointX(a, 150, 300);
    EXPECT_EQ(chart->HitTest(wxPoint(x150, a.top + 5)), CTrendChart::kNoLimit);
    EXPECT_TRUE(chart->IsCursorShown());
    EXPECT_EQ(chart->GetCursorIndex(), 150);
    EXPECT_EQ(chart->GetCursorValue(CTrendChart::kSpO2), 90);
    EXPECT_EQ(chart->GetCursorValue(CTrendChart::kPulse), 80);
    EXPECT_EQ(chart->GetTimeAt(wxPoint(x150, 0)), 1150);
    // Beyond the shown values the cursor hides.
    EXPECT_EQ(chart->HitTest(wxPoint(chart::PointX(a, 250, 300), a.top + 5)),
              CTrendChart::kNoLimit);
    EXPECT_FALSE(chart->IsCursorShown());

    // Exactly on the plot's edges, or above or below it: cursor hidden, limits unchanged.
    for (const wxPoint& p : {wxPoint(a.left, 100), wxPoint(a.right, 100), wxPoint(x150, a.top - 1),
                             wxPoint(x150, a.bottom + 1)}) {
        chart->HitTest(wxPoint(x150, a.top + 5));
        ASSERT_TRUE(chart->IsCursorShown());
        EXPECT_EQ(chart->HitTest(p), CTrendChart::kNoLimit);
        EXPECT_FALSE(chart->IsCursorShown()) << p.x << "," << p.y;
        EXPECT_EQ(chart->GetLimitLevel(CTrendChart::kSpO2), 70);
        EXPECT_EQ(chart->GetLimitLevel(CTrendChart::kPulse), 30);
    }

    EXPECT_EQ(chart->GetTimeAt(wxPoint(a.left, 0)), 1000);
    EXPECT_EQ(chart->GetTimeAt(wxPoint(a.right + 50, 0)), 1200) << "start + shown values";
    EXPECT_EQ(chart->GetSide(wxPoint(a.left - 1, 0)), -1);
    EXPECT_EQ(chart->GetSide(wxPoint(a.right, 0)), 0);
    EXPECT_EQ(chart->GetSide(wxPoint(a.right + 1, 0)), 1);
}

TEST(TrendChart, LimitLinesOnOneRowTakeTheAverageColour) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(800, 400)));
    const chart::PlotArea& a = chart->GetPlotArea();
    // Find a row where both limits map back to the same row.
    int row = -1;
    for (int y = a.top + 20; y < a.bottom - 20 && row < 0; ++y) {
        const int spo2 = chart->HitTest(wxPoint(2, y));
        const int pulse = chart->HitTest(wxPoint(a.right + 2, y)) - CTrendChart::kPulseLimitBase;
        const int y0 = chart::ValueY(a, spo2, 70, 100);
        if (y0 == chart::ValueY(a, pulse, 30, 255))
            row = y0;
    }
    ASSERT_GE(row, 0);
    const wxImage image = Render(*chart);
    const wxRect line(a.left + 60, row, a.right - a.left - 100, 1);
    EXPECT_GT(CountColour(image, line, wxColour(0, 100, 127)), line.width / 4);
    EXPECT_EQ(CountColour(image, line, kSpO2Colour), 0) << "drawn once, in the average";
    EXPECT_EQ(CountColour(image, line, kPulseColour), 0);

    // Apart, each line has its own colour.
    chart->HitTest(wxPoint(2, (a.top + a.bottom) / 2));
    chart->HitTest(wxPoint(a.right + 2, a.top + 10));
    const wxImage apart = Render(*chart);
    const int y0 = chart::ValueY(a, chart->GetLimitLevel(0), 70, 100);
    const int y1 = chart::ValueY(a, chart->GetLimitLevel(1), 30, 255);
    EXPECT_GT(CountColour(apart, wxRect(line.x, y0, line.width, 1), kSpO2Colour), line.width / 4);
    EXPECT_GT(CountColour(apart, wxRect(line.x, y1, line.width, 1), kPulseColour), line.width / 4);
}

TEST(TrendChart, LevelAtTheTopOfTheScaleKeepsClearOfTheCaption) {
    // A limit at the top of its scale (the pulse limit starts at 255) would write its level
    // over the caption above the plot; it goes under its line instead.
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(800, 400)));
    const chart::PlotArea& a = chart->GetPlotArea();
    wxBitmap scratch(10, 10);
    wxMemoryDC dc(scratch);
    const struct {
        int series;
        int x; // where a click sets the series' limit
    } cases[] = {{CTrendChart::kPulse, a.right + 2}, {CTrendChart::kSpO2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        const wxRect caption = chart->CaptionRect(dc, c.series);
        chart->HitTest(wxPoint(c.x, a.top)); // the top of the scale
        const wxImage top = Render(*chart);
        chart->HitTest(wxPoint(c.x, (a.top + a.bottom) / 2));
        const wxImage middle = Render(*chart);
        // Above the plot both pictures are the same: no level written there.
        const wxRect above(0, 0, top.GetWidth(), a.top - 1);
        EXPECT_TRUE(above.Contains(caption));
        EXPECT_EQ(DifferingPixels(top, middle, above), 0);
        // The level is written just under the line.
        const int x = c.series == CTrendChart::kPulse ? a.right - 30 : a.left + 10;
        EXPECT_GT(DifferingPixels(top, middle, wxRect(x, a.top + 2, 30, 14)), 10);
    }
}

TEST(TrendChart, NarrowChartReadoutKeepsOnlyTheNumbers) {
    wxBitmap scratch(10, 10);
    wxMemoryDC dc(scratch);
    dc.SetFont(*wxNORMAL_FONT);
    for (const int width : {1000, 250}) {
        std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(width, 300)));
        LoadNight(*chart, 600, 60);
        const chart::PlotArea& a = chart->GetPlotArea();
        chart->HitTest(wxPoint(chart::PointX(a, 30, 600), 100));
        ASSERT_TRUE(chart->IsCursorShown());
        const int k = chart->GetCursorIndex();
        const int t = Night::kStart + k;
        const wxString clock = wxString::Format("%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
        const CTrendChart::Readout r = chart->GetReadout(dc);
        if (width == 1000) {
            EXPECT_EQ(r.gap, 10);
            EXPECT_EQ(r.texts[2], "time: " + clock);
        } else {
            EXPECT_EQ(r.gap, 5);
            EXPECT_EQ(r.texts[0], wxString::Format("%2d", Night::SpO2(k)));
            EXPECT_EQ(r.texts[1], wxString::Format("%3d", Night::Pulse(k)));
            EXPECT_EQ(r.texts[2], clock);
            // Texts are kept inside the plot's right edge.
            EXPECT_LE(r.positions[2].x + 5, a.right);
        }
    }
}

TEST(TrendChart, FullWindowScrollsAndResetReturnsToStart) {
    std::unique_ptr<CTrendChart> chart(MakeChart(wxSize(700, 400)));
    chart->SetTimeWindow(nullptr, 0, 300, 60);
    const chart::PlotArea& a = chart->GetPlotArea();
    for (int i = 0; i < 302; ++i) {
        const int pair[2] = {70 + i % 30, 60};
        chart->AddSample(nullptr, wxPoint(), pair);
        if (i == 200)
            chart->HitTest(wxPoint(chart::PointX(a, 100, 300), a.top + 5));
    }
    EXPECT_EQ(chart->GetStart(), 1);
    EXPECT_EQ(chart->GetLength(), 300);
    EXPECT_FALSE(chart->IsCursorShown()) << "scrolling hides the cursor";
    EXPECT_EQ(chart->GetSeries(0).GetValue(0), 70 + 1);

    // A sample with a dc paints the chart there.
    wxBitmap bitmap(700, 400);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const int pair[2] = {95, 60};
    chart->AddSample(&dc, wxPoint(0, 0), pair);
    chart->AddSample(&dc, wxPoint(0, 0), nullptr);
    EXPECT_EQ(chart->GetStart(), 2);
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(Pixel(bitmap.ConvertToImage(), a.left + 5, a.top + 5), *wxWHITE);

    chart->SetMarkedRanges({{10, 10}});
    chart->Reset();
    EXPECT_EQ(chart->GetStart(), 0);
    EXPECT_EQ(chart->GetLength(), 300);
    EXPECT_EQ(chart->GetSeries(0).GetShownCount(), 0);
    EXPECT_TRUE(chart->GetMarkedRanges().empty());

    chart->SetTimeWindow(nullptr, 50, 50, 10);
    EXPECT_EQ(chart->GetLength(), 1) << "a window of length 0 counts as 1";
    const int one[2] = {90, 60};
    chart->AddSample(nullptr, wxPoint(), one);
    chart->AddSample(nullptr, wxPoint(), one);
    EXPECT_EQ(chart->GetStart(), 50);
    chart->AddSample(nullptr, wxPoint(), one);
    EXPECT_EQ(chart->GetStart(), 51);
    Render(*chart);
}
