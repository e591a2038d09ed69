/*
 * Checks the display elements (parameter box, sweeping wave, level bar, heart outline and pulse
 * indicator) by drawing them into a memory bitmap and counting pixel colours. Canvas paints its
 * bitmap magenta, so any pixel still magenta after a call was not drawn by it. Each test refills
 * the area it watches before an Update. A magenta count equal to the area's size then means that
 * the Update drew nothing. Geometry getters are checked against rectangles worked out from the
 * element's own rectangle.
 */
#include "display/display_elements.h"
#include "display_test_util.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

using namespace displaytest;

namespace {

// Fill colour of the canvas; a pixel that is still this colour after a draw was not touched by it.
const wxColour kMagenta(255, 0, 255);

// A bitmap to draw elements into, cleared to magenta so that undrawn pixels show.
class Canvas {
public:
    // m_bitmap is declared before m_dc, so it is built first and the DC can select it here;
    // swapping the two fields would select a bitmap not yet constructed.
    explicit Canvas(const wxSize& size = wxSize(200, 200)) : m_bitmap(size), m_dc(m_bitmap) {
        Fill(wxRect(size));
    }
    // Takes the bitmap out of the DC before the members are destroyed, so the bitmap is never
    // freed while still selected.
    ~Canvas() { m_dc.SelectObject(wxNullBitmap); }
    wxDC* dc() { return &m_dc; }
    // The transparent pen leaves only the magenta brush, so no outline colour is mixed in;
    // restoring the default pen and brush afterwards matters because elements that draw with the
    // context's own pen and brush (the empty bar below) rely on them.
    void Fill(const wxRect& r) {
        m_dc.SetPen(*wxTRANSPARENT_PEN);
        m_dc.SetBrush(wxBrush(kMagenta));
        m_dc.DrawRectangle(r);
        SetDefaultPenAndBrush(m_dc);
    }
    // The bitmap is deselected while it is converted and then selected again, so drawing can go on
    // after an Image call.
    wxImage Image() {
        m_dc.SelectObject(wxNullBitmap);
        wxImage image = m_bitmap.ConvertToImage();
        m_dc.SelectObject(m_bitmap);
        return image;
    }
    // Converts the whole bitmap on each call, so a count always sees every draw made so far.
    int Count(const wxRect& r, const wxColour& c) { return CountColour(Image(), r, c); }

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};

} // namespace

TEST(DisplayElements, ParameterRedrawsOnlyWhenItsTextChanges) {
    const wxRect rect(10, 10, 120, 80);
    CParamDisplay param(rect, "SPO2 (%)", "--", kSpO2Colour);
    // The value field is the rectangle minus a 20-pixel caption strip at the top: y 10 + 20 = 30
    // and height 80 - 20 = 60.
    EXPECT_EQ(param.GetValueElement().GetRect(), wxRect(10, 30, 120, 60));
    EXPECT_EQ(param.GetCurrentText(), "--");

    Canvas canvas;
    param.Draw(canvas.dc());
    // A full Draw covers every pixel of the element's rectangle.
    EXPECT_EQ(canvas.Count(rect, kMagenta), 0);
    EXPECT_GT(canvas.Count(rect, *wxBLACK), 0) << "black field";
    // x 10 is the rectangle's left edge, so this pixel lies on the border rather than in the black
    // field.
    EXPECT_EQ(Pixel(canvas.Image(), 10, 50), wxColour(192, 192, 192)) << "light grey border";

    // 120 * 80 = 9600 pixels; a step that draws nothing leaves all 9600 magenta.
    const int area = rect.width * rect.height;
    struct Step {
        const char* text; // null: no value
        bool draws;
        const char* shown;
    };
    // A null text first draws nothing because "--" already shows; "97" draws, "97" again does not,
    // "96" draws, a null after a value draws "--" back, and a second null draws nothing.
    const Step steps[] = {
        {nullptr, false, "--"}, // marker already shown
        {"97", true, "97"},     {"97", false, "97"},    {"96", true, "96"},
        {nullptr, true, "--"},  {nullptr, false, "--"},
    };
    for (const Step& step : steps) {
        // Refilled before each step so only that step's drawing can remove magenta.
        canvas.Fill(rect);
        const wxString text = step.text ? step.text : "";
        // A null pointer stands for no value; otherwise the element gets a pointer to the text.
        param.Update(canvas.dc(), step.text ? &text : nullptr);
        EXPECT_EQ(canvas.Count(rect, kMagenta) == area, !step.draws) << step.shown;
        EXPECT_EQ(param.GetCurrentText(), step.shown);
    }

    // Without a dc the text is only stored.
    const wxString stored = "88";
    canvas.Fill(rect);
    // With a null DC the element stores the text and draws nothing.
    param.Update(nullptr, &stored);
    EXPECT_EQ(param.GetCurrentText(), "88");
    param.Reset();
    EXPECT_EQ(param.GetCurrentText(), "--");
    // Neither the stored update nor Reset drew, so the refill at 114 is still whole.
    EXPECT_EQ(canvas.Count(rect, kMagenta), area);
}

TEST(DisplayElements, WaveSweepsWithAGapAheadOfTheNewestPoint) {
    const wxRect rect(0, 10, 300, 133);
    // The value range -3..130 spans 133 units over a 133-pixel-high rectangle, so one unit is one
    // pixel.
    CWaveDisplay wave(rect, 300, -3, 130, kPulseColour);
    // The last row of the rectangle: 10 + 133 - 1.
    const int bottom = 142;
    // A new wave holds zeros: 3 * 133 / 133 = 3 pixels above the bottom.
    EXPECT_EQ(wave.GetPoints()[0].y, bottom - 3);
    // One point per pixel column, x 0..299.
    EXPECT_EQ(wave.GetPoints()[299].x, 299);

    Canvas canvas(wxSize(300, 150));
    for (int i = 0; i < 300; ++i) {
        const int v = i < 100 ? 100 : i < 200 ? -50 : 60;
        wave.Update(canvas.dc(), &v);
    }
    // 300 samples fill the 300 points without wrapping yet.
    EXPECT_EQ(wave.GetWriteIndex(), 300);
    // Value 100 lies 100 - (-3) = 103 units above the minimum, so 103 pixels above the bottom.
    EXPECT_EQ(wave.GetPoints()[50].y, bottom - 103);
    EXPECT_EQ(wave.GetPoints()[150].y, bottom) << "clamped to the minimum";
    // All 300 points in one polyline: no gap anywhere.
    EXPECT_GT(canvas.Count(wxRect(296, 10, 4, 133), kPulseColour), 0);

    const int v = 60;
    wave.Update(canvas.dc(), &v);
    // The 301st sample wraps to index 0, and the index then moves on to 1.
    EXPECT_EQ(wave.GetWriteIndex(), 1) << "the 301st sample goes to index 0";
    wave.Update(canvas.dc(), &v);
    wave.Update(canvas.dc(), &v);
    // Points 0..2 drawn, 3..7 left out, 8.. drawn.
    EXPECT_EQ(canvas.Count(wxRect(4, 10, 3, 133), kPulseColour), 0);
    EXPECT_GT(canvas.Count(wxRect(0, 10, 2, 133), kPulseColour), 0);
    EXPECT_GT(canvas.Count(wxRect(9, 10, 3, 133), kPulseColour), 0);

    // Nothing at all without a dc: the sample is not stored.
    wave.Update(nullptr, &v);
    // Still 3, as after the third wrapped sample.
    EXPECT_EQ(wave.GetWriteIndex(), 3);

    // Reset sets the write index to 0 and puts every point on the bottom edge.
    wave.Reset();
    EXPECT_EQ(wave.GetWriteIndex(), 0);
    for (const wxPoint& p : wave.GetPoints())
        ASSERT_EQ(p.y, bottom) << "a reset wave lies along its bottom edge";

    const int high = 500;
    wave.Update(canvas.dc(), &high);
    // 130 maps to 142 - 133 = 9, one row above rect.y, and 500 is clamped to that.
    EXPECT_EQ(wave.GetPoints()[0].y, rect.y - 1) << "clamped to the maximum";

    // With the write index at N - 5 the second polyline is left out.
    for (int i = 1; i < 296; ++i)
        wave.Update(canvas.dc(), &v);
    // Here the gap ahead of the newest point reaches the last columns, so nothing is drawn at x
    // 298..299.
    EXPECT_EQ(canvas.Count(wxRect(298, 10, 2, 133), kPulseColour), 0);
}

TEST(DisplayElements, BarFillsFromTheBottomInTwentySteps) {
    const wxRect rect(20, 20, 30, 100);
    CHistogramDisplay bar(rect);
    Canvas canvas;
    // 20 is the top level: 20 steps of 100 / 20 = 5 pixels each.
    const int full = 20;
    bar.Update(canvas.dc(), &full);
    EXPECT_EQ(bar.GetBarHeight(), 100);
    // x 35 is the bar's middle; y 21 and y 118 lie near its top and bottom, so the full bar covers
    // both.
    EXPECT_EQ(Pixel(canvas.Image(), 35, 21), kPulseColour);
    EXPECT_EQ(Pixel(canvas.Image(), 35, 118), kPulseColour);

    canvas.Fill(rect);
    bar.Update(canvas.dc(), &full);
    // The level is unchanged, so the bar draws nothing.
    EXPECT_EQ(canvas.Count(rect, kMagenta), rect.width * rect.height) << "same level: no draw";

    const int empty = 0;
    bar.Update(canvas.dc(), &empty);
    EXPECT_EQ(canvas.Count(rect, kPulseColour), 0);
    EXPECT_EQ(Pixel(canvas.Image(), 35, 70), *wxWHITE) << "empty style: the context's brush";
    // x 20 is the left edge of the bar's rectangle, where the pen draws the outline.
    EXPECT_EQ(Pixel(canvas.Image(), 20, 70), *wxBLACK) << "and its pen";

    const int quarter = 5;
    bar.Update(canvas.dc(), &quarter);
    // Level 5 of 20 gives 5 * 5 = 25 pixels, filled from y 95 to the bottom at 120, so y 110 is
    // filled and y 60 is empty.
    EXPECT_EQ(bar.GetBarHeight(), 25);
    EXPECT_EQ(Pixel(canvas.Image(), 35, 110), kPulseColour);
    EXPECT_EQ(Pixel(canvas.Image(), 35, 60), *wxWHITE);
    bar.Reset();
    EXPECT_EQ(bar.GetBarHeight(), 0);
}

TEST(DisplayElements, HeartOutline) {
    CHeartDisplay heart(wxRect(10, 20, 64, 48), kRed);
    // The outline stays all zero points after construction; only SetRect computes it.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(heart.GetOutline()[i], wxPoint(0, 0)) << "degenerate until placed";
    heart.SetRect(wxRect(10, 20, 64, 48));
    const wxPoint expected[10] = {{10, 32}, {10, 44}, {41, 67}, {72, 44}, {72, 32},
                                  {59, 23}, {53, 23}, {41, 32}, {29, 23}, {23, 23}};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(heart.GetOutline()[i], expected[i]) << i;
    Canvas canvas;
    heart.Update(canvas.dc(), nullptr);
    // (41, 50) lies inside the filled heart. (41, 25) lies above the notch point (41, 32), between
    // the two lobes.
    EXPECT_EQ(Pixel(canvas.Image(), 41, 50), kRed);
    EXPECT_EQ(Pixel(canvas.Image(), 41, 25), kMagenta) << "the notch";
}

TEST(DisplayElements, PulseIndicatorClearsTheHeartOnlyWhenABeatEnds) {
    const wxRect rect(0, 0, 200, 120);
    CRestDisplay indicator(rect, "1");
    const wxRect area = indicator.GetHeartArea();
    // The bar takes the left 50 pixels, from y 1 with 119 rows.
    EXPECT_EQ(indicator.GetBar().GetRect(), wxRect(0, 1, 50, 119));
    EXPECT_EQ(indicator.GetCaptionArea(), wxRect(50, 0, 150, 120));
    // The heart area starts at the caption area's left edge, one row down.
    EXPECT_EQ(area, wxRect(50, 1, 112, 90));
    EXPECT_EQ(indicator.GetLargeHeart().GetRect(), wxRect(50 + 11, 1 + 9, 89, 72));
    EXPECT_EQ(indicator.GetSmallHeart().GetRect(), wxRect(50 + 28, 1 + 22, 56, 45));

    Canvas canvas;
    indicator.Draw(canvas.dc());
    EXPECT_TRUE(indicator.IsSmallHeartShown());
    EXPECT_GT(canvas.Count(indicator.GetCaptionArea(), *wxWHITE), 0) << "the caption";

    // A point inside the large heart, below the small one's tip.
    const wxPoint largeOnly(104, 75);
    struct Step {
        int beat;
        bool largeDrawn, cleared;
    };
    // Beat 1 draws the large heart, and drawing it again does not clear the area. The first beat 0
    // clears the area to black, and a second 0 does not clear it again.
    const Step steps[] = {{1, true, false}, {1, true, false}, {0, false, true}, {0, false, false}};
    for (const Step& step : steps) {
        canvas.Fill(area);
        // Each update passes the bar level (10) and then the beat flag.
        const int pair[2] = {10, step.beat};
        indicator.Update(canvas.dc(), pair);
        const wxImage image = canvas.Image();
        EXPECT_EQ(Pixel(image, largeOnly.x, largeOnly.y) == kRed, step.largeDrawn);
        // The corner just inside the heart area tells a black clear from a magenta pixel that was
        // left alone.
        EXPECT_EQ(Pixel(image, area.x + 1, area.y + 1) == *wxBLACK, step.cleared);
        EXPECT_EQ(indicator.IsSmallHeartShown(), step.beat == 0);
    }
    // Level 10 of 20 over 119 rows gives 10 * 119 / 20 = 59 with integer division.
    EXPECT_EQ(indicator.GetBar().GetBarHeight(), (10 * 119) / 20) << "bar takes the level";
    indicator.Reset();
    EXPECT_EQ(indicator.GetBar().GetBarHeight(), 0);
}
