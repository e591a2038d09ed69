/*
 * Draws a trend chart of SpO2 and pulse into off-screen bitmaps and copies it to a window on
 * demand. Redraw builds a frame in m_composition from the plain m_background, the marked ranges,
 * traces and axes, saves that in m_saved, then adds the cursor and the reference lines, so a later
 * Redraw without data can start from m_saved. Paint blits the composition to the target context,
 * and AddSample appends one pair and scrolls the time window once the series is full. HitTest
 * turns mouse positions into new limit lines or a cursor with a readout.
 */
#include "display/trend_chart.h"

#include "display/dc_state.h"
#include "i18n/texts.h"
#include "i18n/wx_text.h"

#include <algorithm>
#include <cstdlib>
#include <wx/dc.h>
#include <wx/graphics.h>

using chart::PlotArea;

namespace {

const wxColour kGrey(128, 128, 128);
const wxColour kLightGrey(192, 192, 192);
const wxColour kRed(255, 0, 0);

int TextWidth(wxDC& dc, const wxString& s) {
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(s, &w, &h);
    return w;
}

// Lines are drawn without anti-aliasing, as on a plain raster display: crisp one-pixel axes and
// dotted lines, and traces whose reduced set of lines covers exactly the pixels of the
// segments drawn one by one. Text keeps its smoothing.
class AliasingOff {
public:
    // Only contexts backed by a graphics context have a mode to change; for the others the object
    // does nothing.
    explicit AliasingOff(wxDC& dc) : m_gc(dc.GetGraphicsContext()) {
        if (m_gc) {
            m_mode = m_gc->GetAntialiasMode();
            m_gc->SetAntialiasMode(wxANTIALIAS_NONE);
        }
    }
    // Restores the mode the context had before, so text drawn afterwards is smoothed again.
    ~AliasingOff() {
        if (m_gc)
            m_gc->SetAntialiasMode(m_mode);
    }
    AliasingOff(const AliasingOff&) = delete;
    AliasingOff& operator=(const AliasingOff&) = delete;

private:
    wxGraphicsContext* m_gc;
    wxAntialiasMode m_mode = wxANTIALIAS_DEFAULT;
};

void CrispLine(wxDC& dc, int x1, int y1, int x2, int y2) {
    AliasingOff aliasing(dc);
    dc.DrawLine(x1, y1, x2, y2);
}

} // namespace

// A zero-length window would leave no time span to spread over the plot width, so an end equal to
// start is moved one past it; width and height are clamped to at least 1.
CTrendChart::CTrendChart(const wxSize& size, const wxBrush& background, const wxColour& frameColour,
                         int start, int end, int step, const wxColour& axisColour,
                         const TrendSeriesStyle& spo2, const TrendSeriesStyle& pulse)
    : m_size(std::max(1, size.x), std::max(1, size.y)), m_backgroundBrush(background),
      m_frameColour(frameColour), m_style{spo2, pulse}, m_start(start),
      m_end(end == start ? start + 1 : end), m_step(step), m_axisColour(axisColour) {
    for (int i = 0; i < 2; ++i)
        m_series[i].SetRange(m_style[i].minimum, m_style[i].maximum);
    // The limit lines start at the SpO2 minimum and the pulse maximum.
    m_limit[kSpO2] = spo2.minimum;
    m_limit[kPulse] = pulse.maximum;
    m_boldFont = wxNORMAL_FONT->Bold();
    m_readoutFont = wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                           "Courier New");

    m_composition.Create(m_size);
    m_compositionDc.SelectObject(m_composition);
    // A freshly selected memory context can lack a valid font, and the margin below is measured
    // with it.
    if (!m_compositionDc.GetFont().IsOk())
        m_compositionDc.SetFont(*wxNORMAL_FONT);
    // The margin fits a three-digit axis label plus 10 pixels, 5 on each side.
    m_margin = TextWidth(m_compositionDc, "123") + 10;
    m_area = chart::MakePlotArea(m_size.x, m_size.y, m_margin);
    ResetSeries();
    // Rebuilds the bitmaps at this size, lays out the series and draws the first frame.
    SetSize(m_size.x, m_size.y);
}

CTrendChart::~CTrendChart() {
    // Deselects the bitmaps before the members holding them are destroyed.
    m_compositionDc.SelectObject(wxNullBitmap);
    m_savedDc.SelectObject(wxNullBitmap);
}

void CTrendChart::ResetSeries() {
    // One point per second of the window; e.g. start 0 and end 3600 give 3600 points. Samples
    // already held are dropped.
    const int n = std::abs(m_end - m_start);
    for (chart::TrendSeries& s : m_series)
        s.Reset(n, m_area);
    m_cursorShown = false;
}

void CTrendChart::SelectBitmaps() {
    m_compositionDc.SelectObject(m_composition);
    // Reselecting can reset the font, so the default is set again.
    m_compositionDc.SetFont(*wxNORMAL_FONT);
    m_savedDc.SelectObject(m_saved);
}

void CTrendChart::SetSize(int width, int height) {
    m_size = wxSize(std::max(1, width), std::max(1, height));
    m_area = chart::MakePlotArea(m_size.x, m_size.y, m_margin);

    // The old bitmaps are released from the contexts before they are replaced.
    m_compositionDc.SelectObject(wxNullBitmap);
    m_savedDc.SelectObject(wxNullBitmap);
    m_composition = wxBitmap(m_size);
    m_saved = wxBitmap(m_size);
    m_background = wxBitmap(m_size);
    {
        // Frame and fill are drawn once here; each full redraw copies this bitmap instead of
        // painting them again.
        wxMemoryDC dc(m_background);
        dc.SetPen(wxPen(m_frameColour, 1));
        dc.SetBrush(m_backgroundBrush);
        dc.DrawRectangle(0, 0, m_size.x, m_size.y);
        // Deselects so the bitmap can be drawn from within the composition context.
        dc.SelectObject(wxNullBitmap);
    }
    SelectBitmaps();

    for (chart::TrendSeries& s : m_series)
        s.Layout(m_area);
    Redraw(true, true);
}

void CTrendChart::SetTimeWindow(chart::LabelFormatter formatter, int start, int end, int step) {
    // Resets the series but draws nothing; the caller must redraw, or paint with redraw set.
    m_formatter = formatter;
    m_start = start;
    m_end = end == start ? start + 1 : end;
    m_step = step;
    ResetSeries();
}

void CTrendChart::AddSample(wxDC* dc, const wxPoint& position, const int* pair) {
    if (!pair)
        return;
    // The SpO2 series decides scrolling; the pulse series has the same length and fills at the
    // same time.
    const bool wasFull = m_series[kSpO2].Add(pair[0], m_area);
    m_series[kPulse].Add(pair[1], m_area);
    if (wasFull)
        ScrollBy(1);
    // Without a context the sample is only stored.
    if (dc)
        Paint(*dc, position, true, true);
}

bool CTrendChart::ScrollBy(int d) {
    m_start += d;
    m_end += d;
    // The cursor index refers to the old window position, so the cursor is hidden.
    m_cursorShown = false;
    return true;
}

void CTrendChart::Redraw(bool withBackground, bool withData) {
    if (withBackground) {
        // Marked ranges go onto the background so the traces draw over them.
        m_compositionDc.DrawBitmap(m_background, 0, 0);
        DrawMarkedRanges(m_compositionDc);
    }
    if (withData) {
        DrawTraces(m_compositionDc);
        DrawTimeAxis(m_compositionDc);
        DrawValueAxes(m_compositionDc);
        // Keeps a copy without cursor or reference lines, so those can move by redrawing without
        // data.
        m_savedDc.Blit(0, 0, m_size.x, m_size.y, &m_compositionDc, 0, 0);
    } else {
        // Starts from the saved copy, so traces and axes need not be rebuilt.
        m_compositionDc.Blit(0, 0, m_size.x, m_size.y, &m_savedDc, 0, 0);
    }
    if (m_cursorShown)
        DrawCursor(m_compositionDc);
    // Drawn last on every redraw, so the lines stay above traces and cursor.
    DrawReferenceLines(m_compositionDc);
}

void CTrendChart::Paint(wxDC& dc, const wxPoint& position, bool redraw, bool withData) {
    if (redraw)
        Redraw(true, withData);
    dc.Blit(position.x, position.y, m_size.x, m_size.y, &m_compositionDc, 0, 0);
}

void CTrendChart::DrawMarkedRanges(wxDC& dc) const {
    if (m_markedRanges.empty())
        return;
    DcStateGuard guard(dc);
    AliasingOff aliasing(dc);
    dc.SetPen(wxPen(kGrey, 1));
    dc.SetBrush(wxBrush(kGrey));
    const chart::TrendSeries& s = m_series[kSpO2];
    const int n = s.GetWindowLength();
    for (const auto& [start, length] : m_markedRanges) {
        // Summed in long long so a large start plus length cannot overflow.
        const long long endLong = static_cast<long long>(start) + length;
        // Ranges ending before 1, starting past the window or empty are skipped; the rest is
        // clipped: start -5 and length 20 in a window of 100 cover points 0 to 15.
        if (endLong < 1 || start >= n || length == 0)
            continue;
        const int first = std::max(start, 0);
        const int last = static_cast<int>(std::min<long long>(endLong, n));
        const int x0 = s.GetPoints()[first].x;
        const int x1 = s.GetPoints()[last].x;
        // Covers the full plot height, both end pixels included.
        dc.DrawRectangle(x0, m_area.top, x1 - x0 + 1, m_area.bottom - m_area.top + 1);
    }
}

void CTrendChart::DrawTraces(wxDC& dc) const {
    DcStateGuard guard(dc);
    AliasingOff aliasing(dc);
    // Traces grow thicker on taller charts, one pixel per 200 pixels of plot height, never below
    // 2.
    const int width = std::max((m_area.bottom - m_area.top) / 200, 2);
    for (int i = 0; i < 2; ++i) {
        const chart::TrendSeries& s = m_series[i];
        // Nothing is drawn for the seconds before the first reading, nor into it.
        const int leading = s.GetLeadingCount();
        chart::BuildTraceSegments(s.GetPoints().data() + leading, s.ShownValues() + leading,
                                  s.GetShownCount() - leading, m_lines);
        const wxPen pens[2] = {wxPen(m_style[i].colour, width), wxPen(kGrey, width)};
        int current = -1;
        for (const chart::TraceSegment& line : m_lines) {
            // Invalid stretches are drawn grey; the pen changes only when validity flips, so a run
            // of valid segments keeps one pen.
            const int pen = line.invalid ? 1 : 0;
            if (pen != current) {
                dc.SetPen(pens[pen]);
                current = pen;
            }
            dc.DrawLine(line.from.x, line.from.y, line.to.x, line.to.y);
        }
    }
}

void CTrendChart::DrawTimeAxis(wxDC& dc) const {
    {
        DcStateGuard guard(dc);
        dc.SetFont(m_boldFont);
        dc.SetTextForeground(m_axisColour);
        dc.SetPen(wxPen(m_axisColour, 1));
        const int left = m_area.left;
        const int bottom = m_area.bottom;
        // The time axis runs along the plot bottom.
        CrispLine(dc, left, bottom, m_area.right, bottom);
        const auto ticks =
            chart::TimeAxisTicks(m_area, m_start, m_end, m_step, m_timeOffset, m_formatter,
                                 [&dc](const std::u16string& s) { return TextWidth(dc, ToWx(s)); });
        for (const chart::TimeTick& tick : ticks) {
            if (tick.labelled) {
                // Labels are centred on their tick, 3 pixels below the axis; labelled ticks are
                // one pixel longer than the others.
                dc.DrawText(ToWx(tick.label), tick.x - tick.labelWidth / 2, bottom + 3);
                CrispLine(dc, tick.x, bottom, tick.x, bottom - 4);
            } else {
                CrispLine(dc, tick.x, bottom, tick.x, bottom - 3);
            }
        }
    }
    // The top edge of the plot area is drawn after the guarded block.
    CrispLine(dc, m_area.left, m_area.top, m_area.right, m_area.top);
}

void CTrendChart::DrawValueAxes(wxDC& dc) const {
    DcStateGuard guard(dc);
    dc.SetFont(m_boldFont);
    wxCoord textWidth = 0;
    wxCoord textHeight = 0;
    dc.GetTextExtent("123", &textWidth, &textHeight);
    const int hh = textHeight / 2;
    // Centres a three-digit label in the margin; with a margin of text width plus 10 this is about
    // 5 pixels.
    const int c = (m_margin - textWidth) / 2;
    for (int i = 0; i < 2; ++i) {
        const TrendSeriesStyle& style = m_style[i];
        const int axisX = i == kSpO2 ? m_area.left : m_area.right;
        const int labelX = i == kSpO2 ? c : m_area.right + c;
        // Ticks point outward: to the left on the SpO2 axis, to the right on the pulse axis.
        const int dir = i == kSpO2 ? -1 : 1;
        dc.SetTextForeground(style.colour);
        dc.SetPen(wxPen(style.colour, 1));
        CrispLine(dc, axisX, m_area.top, axisX, m_area.bottom);
        for (const chart::ValueTick& tick :
             chart::ValueAxisTicks(m_area, style.minimum, style.maximum, style.step, hh)) {
            if (tick.labelled) {
                // Each label is centred vertically on its tick.
                dc.DrawText(wxString::Format("%d", tick.value), labelX, tick.y - hh);
                CrispLine(dc, axisX, tick.y, axisX + 4 * dir, tick.y);
            } else {
                CrispLine(dc, axisX, tick.y, axisX + 3 * dir, tick.y);
            }
        }
        // The maximum is labelled at the plot top, apart from the ticks.
        dc.DrawText(wxString::Format("%d", style.maximum), labelX, m_area.top - hh);
        CrispLine(dc, axisX, m_area.top, axisX + 4 * dir, m_area.top);

        dc.DrawText(style.caption, CaptionRect(dc, i).GetPosition());
    }
}

wxRect CTrendChart::CaptionRect(wxDC& dc, int series) const {
    wxDCFontChanger font(dc, m_boldFont);
    wxCoord textWidth = 0;
    wxCoord textHeight = 0;
    dc.GetTextExtent("123", &textWidth, &textHeight);
    const int hh = textHeight / 2;
    const int c = (m_margin - textWidth) / 2;
    const wxString& caption = m_style[series].caption;
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(caption, &w, &h);
    int cx = series == kSpO2 ? c : m_area.right + c;
    // Keeps a caption near the right edge inside the bitmap: size 400, cx 375, c 5 and width 40
    // give 419, so cx becomes 356.
    if (w + cx + c - 1 > m_size.x)
        cx = m_size.x - (c + w - 1);
    // Both captions sit at the top, half a text-half-height down.
    return wxRect(cx, hh / 2, w, h);
}

void CTrendChart::DrawCursor(wxDC& dc) const {
    DcStateGuard guard(dc);
    const int n = m_series[kSpO2].GetWindowLength();
    const int x = chart::PointX(m_area, m_cursorIndex, n);
    dc.SetPen(wxPen(kLightGrey, 1));
    CrispLine(dc, x, m_area.top, x, m_area.bottom);

    // The fit test inside GetReadout measures with the context's current font, the positions with
    // the readout font.
    const Readout readout = GetReadout(dc);
    dc.SetFont(m_readoutFont);
    const wxColour colours[3] = {m_style[kSpO2].colour, m_style[kPulse].colour, m_axisColour};
    for (int i = 0; i < 3; ++i) {
        dc.SetTextForeground(colours[i]);
        dc.DrawText(readout.texts[i], readout.positions[i]);
    }
}

CTrendChart::Readout CTrendChart::GetReadout(wxDC& dc) const {
    Readout r;
    const int t =
        chart::SecondsOfDay(static_cast<long long>(m_cursorIndex) + m_start + m_timeOffset);
    const wxString timeLabel = WxText(10057) + ": ";
    r.texts[0] = wxString::Format("SpO2: %2d", m_cursorValue[kSpO2]);
    r.texts[1] = wxString::Format("Pulse: %3d", m_cursorValue[kPulse]);
    r.texts[2] = timeLabel + wxString::Format("%02d:%02d:%02d", t / 3600, (t % 3600) / 60, t % 60);
    int total = 0;
    for (const wxString& s : r.texts)
        total += TextWidth(dc, s);
    // When the three texts need more than half the plot width they are shortened.
    if (total > (m_area.right - m_area.left) / 2) {
        // Narrow chart: only the numbers and the clock time.
        r.gap = 5;
        // Drops the "SpO2: " and "Pulse: " prefixes, 6 and 7 characters, and the time label,
        // leaving the values and the clock time.
        r.texts[0] = r.texts[0].Mid(6);
        r.texts[1] = r.texts[1].Mid(7);
        r.texts[2] = r.texts[2].Mid(timeLabel.length());
    }
    // The readouts start to the right of the SpO2 caption.
    int x = TextWidth(dc, m_style[kSpO2].caption) + 3 * r.gap;
    const int y = r.gap / 2;
    wxDCFontChanger font(dc, m_readoutFont);
    for (int i = 0; i < 3; ++i) {
        const int w = TextWidth(dc, r.texts[i]);
        // A text that would run past the plot's right edge is pulled left to end one gap before
        // it; later texts follow from there.
        if (m_area.right - w - r.gap < x)
            x = m_area.right - w - r.gap;
        r.positions[i] = wxPoint(x, y);
        x += r.gap + w;
    }
    return r;
}

void CTrendChart::DrawReferenceLines(wxDC& dc) const {
    DcStateGuard guard(dc);
    const TrendSeriesStyle& spo2 = m_style[kSpO2];
    const TrendSeriesStyle& pulse = m_style[kPulse];
    const int left = m_area.left;
    const int right = m_area.right;
    const wxRect captions[2] = {CaptionRect(dc, kSpO2), CaptionRect(dc, kPulse)};
    // A level's text above its line, or below it where it would cover a caption.
    auto drawLevel = [&dc, &captions](int level, int x, int lineY) {
        const wxString text = wxString::Format("%d", level);
        wxRect box(wxPoint(x, lineY - 12), dc.GetTextExtent(text));
        // Moves the text below the line when above it would overlap either caption.
        if (box.Intersects(captions[0]) || box.Intersects(captions[1]))
            box.y = lineY + 2;
        dc.DrawText(text, box.GetPosition());
    };

    const int cy = chart::ValueY(m_area, m_criteriaLevel, spo2.minimum, spo2.maximum);
    // The criteria line is skipped on the bottom edge itself, while the limit lines may lie on it.
    if (m_area.top <= cy && cy < m_area.bottom) {
        dc.SetPen(wxPen(kRed, 1, wxPENSTYLE_DOT));
        CrispLine(dc, left + 1, cy, right, cy);
        dc.SetTextForeground(kRed);
        drawLevel(m_criteriaLevel, left + 10, cy);
    }

    const int y0 = chart::ValueY(m_area, m_limit[kSpO2], spo2.minimum, spo2.maximum);
    if (m_area.top <= y0 && y0 <= m_area.bottom) {
        dc.SetPen(wxPen(spo2.colour, 1, wxPENSTYLE_DOT_DASH));
        CrispLine(dc, left + 1, y0, right, y0);
        dc.SetTextForeground(spo2.colour);
        drawLevel(m_limit[kSpO2], left + 10, y0);
    }
    const int y1 = chart::ValueY(m_area, m_limit[kPulse], pulse.minimum, pulse.maximum);
    if (m_area.top <= y1 && y1 <= m_area.bottom) {
        wxColour colour = pulse.colour;
        // When both limit lines fall on the same row the pulse line takes the mean colour, e.g.
        // 255,0,0 and 0,0,255 give 127,0,127, so both stay visible; its text keeps the pulse
        // colour.
        if (y1 == y0)
            colour = wxColour((spo2.colour.Red() + pulse.colour.Red()) / 2,
                              (spo2.colour.Green() + pulse.colour.Green()) / 2,
                              (spo2.colour.Blue() + pulse.colour.Blue()) / 2);
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_DOT_DASH));
        CrispLine(dc, left + 1, y1, right, y1);
        dc.SetTextForeground(pulse.colour);
        // The pulse level text sits at the right end, away from the SpO2 text at the left.
        drawLevel(m_limit[kPulse], right - 30, y1);
    }
}

int CTrendChart::HitTest(const wxPoint& point) {
    const TrendSeriesStyle& spo2 = m_style[kSpO2];
    const TrendSeriesStyle& pulse = m_style[kPulse];
    // Clicks left of the plot set the SpO2 limit and return it.
    if (point.x < m_area.left) {
        m_limit[kSpO2] = chart::LimitAt(m_area, point.y, spo2.minimum, spo2.maximum);
        return m_limit[kSpO2];
    }
    if (point.x > m_area.right) {
        m_limit[kPulse] = chart::LimitAt(m_area, point.y, pulse.minimum, pulse.maximum);
        // Offset by kPulseLimitBase so the caller can tell a pulse limit from an SpO2 limit.
        return kPulseLimitBase + m_limit[kPulse];
    }
    // On an axis, or above or below the plot, the cursor is hidden.
    if (point.x == m_area.left || point.x == m_area.right || point.y < m_area.top ||
        point.y > m_area.bottom) {
        m_cursorShown = false;
        return kNoLimit;
    }
    const int k = chart::IndexAt(m_area, point.x, m_series[kSpO2].GetWindowLength());
    // The same index as the cursor already shown changes nothing.
    if (m_cursorShown && k == m_cursorIndex)
        return kNoLimit;
    m_cursorIndex = k;
    // The cursor shows only over points that hold data.
    m_cursorShown = k < m_series[kSpO2].GetShownCount();
    if (m_cursorShown)
        for (int i = 0; i < 2; ++i)
            m_cursorValue[i] = std::abs(m_series[i].GetValue(k));
    return kNoLimit;
}

int CTrendChart::GetTimeAt(const wxPoint& point) const {
    const chart::TrendSeries& s = m_series[kSpO2];
    int k = 0;
    // Clamped to the window start on the left and to the last shown point on the right.
    if (point.x <= m_area.left)
        k = 0;
    else if (point.x >= m_area.right)
        k = s.GetShownCount();
    else
        k = chart::IndexAt(m_area, point.x, s.GetWindowLength());
    return m_start + k;
}

int CTrendChart::GetSide(const wxPoint& point) const {
    return chart::SideOf(m_area, point.x);
}

void CTrendChart::Reset() {
    // Keeps the window length and moves the window back to 0; data, marks and cursor are dropped.
    // The composition is rebuilt but not painted.
    m_end -= m_start;
    m_start = 0;
    for (chart::TrendSeries& s : m_series)
        s.Clear();
    m_markedRanges.clear();
    m_cursorShown = false;
    Redraw(true, true);
}

bool CTrendChart::SetCaptions(const wxString& spo2Caption, const wxString& pulseCaption) {
    m_style[kSpO2].caption = spo2Caption;
    m_style[kPulse].caption = pulseCaption;
    // Redraws the composition; the window shows it on the next Paint.
    Redraw(true, true);
    return true;
}
