/*
 * Draws one report page onto a wxDC. DrawReportPage saves the DC's pen, brush, font and text
 * colour, then builds a PagePainter and calls Draw. The painter computes the page layout once from
 * the page rectangle and dpi and creates its fonts and pens. Draw then stacks page parts from top
 * to bottom: each part draws at a given y and returns the height it used, so the next part starts
 * below it. The figures and texts come from the report_figures functions, and the painter only
 * places and draws them; a null header or store is replaced by a static empty one.
 */
#include "report/report_page.h"

#include "i18n/texts.h"
#include "i18n/wx_text.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "report/page_count.h"
#include "report/page_layout.h"
#include "report/report_figures.h"
#include "report/report_text.h"
#include "text/utf16.h"

#include <algorithm>
#include <limits>
#include <wx/dc.h>

namespace report {

namespace {

// Chooses which store series, display range, pen and event map a strip uses.
enum class Series { SpO2, Pulse };

/// Draws one report page; all state lives for that page only.
class PagePainter {
public:
    PagePainter(wxDC& dc, const wxRect& page, bool colour, const ReportInputs& inputs);
    // pageNumber counts from 1 and positions only the full study report; the other types ignore
    // it.
    void Draw(int type, int pageNumber);

private:
    // Building blocks.
    wxSize Extent(const wxString& text, const wxFont& font) const;
    // Taller of the label and text fonts, so rows that mix the two do not overlap.
    int LineHeight() const;
    // Filled black rectangle clamped to at least 1 x 1, so rules thinner than a pixel still
    // appear.
    void Bar(int x, int y, int width, int height);
    // Returns the label width plus the widest value line, and the line count times LineHeight.
    wxSize LabelAndValue(const wxString& label, const std::u16string& value, int x, int y);
    // Left-pads text to 5 characters, so numbers of different lengths share a right edge when the
    // characters are equally wide.
    wxSize RightNumber(const std::u16string& text, int x, int y);
    void TextRightAlignedTo(const wxString& text, const wxFont& font, int right, int y);

    // Page parts; each returns the height it took.
    int Header(int type);
    int EventDataTable(int x, int y);
    int EventsByLevelTable(int x, int y);
    int TimeBelowLevelTable(int x, int y);
    int AnalysisParametersBlock(int y);
    int GraphicSummary(int y);
    int Histograms(int y);
    void SignatureLine(int y);
    int StripPair(std::int64_t first, std::int64_t last, int y, int stripHeight);
    int Strip(Series series, std::int64_t first, std::int64_t last, int y, int height,
              bool summary);
    int EventBand(Series series, std::int64_t first, std::int64_t last, int y);
    int TimeAxis(std::int64_t t0, std::int64_t span, int interval, int y);

    // The DC must outlive the painter; DrawReportPage restores its pen, brush, font and text
    // colour afterwards.
    wxDC& m_dc;
    const ReportInputs& m_in;
    // Either *inputs.store or the shared empty store, so no method has to test for null.
    const CSampleStore& m_store;
    const RecordingHeader& m_header;
    // Layout computed once in the constructor; every size on the page derives from it.
    PageLayout m_l;
    int m_x = 0;     ///< content left
    int m_width = 0; ///< content width W'
    wxFont m_titleFont, m_textFont, m_labelFont, m_tableFont;
    wxPen m_framePen, m_spo2Pen, m_pulsePen, m_gridPen, m_criteriaPen;
    wxBrush m_frameBrush, m_spo2Brush;
};

// Function-local static, built on first use and shared by every painter that has no store.
const CSampleStore& EmptyStore() {
    static const CSampleStore store;
    return store;
}

const RecordingHeader& EmptyHeader() {
    static const RecordingHeader header;
    return header;
}

// m_l is declared after m_dc, m_in, m_store and m_header, so it is initialised after them, using
// the page rectangle and inputs.dpi.
PagePainter::PagePainter(wxDC& dc, const wxRect& page, bool colour, const ReportInputs& inputs)
    : m_dc(dc), m_in(inputs), m_store(inputs.store ? *inputs.store : EmptyStore()),
      m_header(inputs.header ? *inputs.header : EmptyHeader()),
      m_l(ComputePageLayout({page.x, page.y, page.width, page.height}, inputs.dpi)) {
    m_x = m_l.content.x;
    m_width = m_l.content.width;

    m_titleFont = wxFont(
        wxFontInfo(m_l.titlePoints).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Italic().Bold());
    m_textFont = wxFont(wxFontInfo(m_l.textPoints).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    m_labelFont =
        wxFont(wxFontInfo(m_l.textPoints).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Bold());
    // A copy of the text font with another face. Built whole: renaming the face of a copy
    // discards the font when the name is only a font alias, as "Courier New" is here.
    m_tableFont = wxFont(wxFontInfo(m_l.textPoints)
                             .Family(m_textFont.GetFamily())
                             .Style(m_textFont.GetStyle())
                             .Weight(m_textFont.GetNumericWeight())
                             .FaceName("Courier New"));

    const int w = m_l.penWidth;
    const wxColour black(0, 0, 0);
    m_framePen = wxPen(black, w);
    // In colour the SpO2 and pulse traces get distinct pens; otherwise every pen is black.
    m_spo2Pen = wxPen(colour ? wxColour(0, 200, 0) : black, w);
    m_pulsePen = wxPen(colour ? wxColour(0, 0, 255) : black, w);
    m_gridPen = wxPen(black, w, wxPENSTYLE_DOT);
    // The criteria line takes the SpO2 colour, dotted and twice as wide, so it stands out from the
    // grid.
    m_criteriaPen = wxPen(m_spo2Pen.GetColour(), 2 * w, wxPENSTYLE_DOT);
    m_frameBrush = wxBrush(black);
    m_spo2Brush = wxBrush(m_spo2Pen.GetColour());
}

// An empty text is measured as "Imn" so its height is still the font's line height, but its width
// is reported as 0.
wxSize PagePainter::Extent(const wxString& text, const wxFont& font) const {
    wxCoord w = 0, h = 0;
    m_dc.GetTextExtent(text.empty() ? wxString("Imn") : text, &w, &h, nullptr, nullptr, &font);
    return wxSize(text.empty() ? 0 : w, h);
}

int PagePainter::LineHeight() const {
    return std::max(Extent("Imn", m_labelFont).y, Extent("Imn", m_textFont).y);
}

void PagePainter::Bar(int x, int y, int width, int height) {
    m_dc.SetPen(m_framePen);
    m_dc.SetBrush(m_frameBrush);
    m_dc.DrawRectangle(x, y, std::max(width, 1), std::max(height, 1));
}

// Draws the bold label, then the value wrapped to the content's right edge, one LineHeight per
// line.
wxSize PagePainter::LabelAndValue(const wxString& label, const std::u16string& value, int x,
                                  int y) {
    const int labelWidth = Extent(label, m_labelFont).x;
    if (!label.empty()) {
        m_dc.SetFont(m_labelFont);
        m_dc.DrawText(label, x, y);
    }
    // With an empty label the value starts at x itself, with no gap.
    const int valueX = label.empty() ? x : x + labelWidth + m_l.smallGap;
    // Wrap width runs from valueX to the content's right edge, measured in the text font.
    const auto lines = WrapValueLines(
        value, [this](const std::u16string& s) { return Extent(ToWx(s), m_textFont).x; },
        m_l.content.Right() - valueX);
    const int lineHeight = LineHeight();
    int widest = 0;
    m_dc.SetFont(m_textFont);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const wxString line = ToWx(lines[i]);
        m_dc.DrawText(line, valueX, y + static_cast<int>(i) * lineHeight);
        widest = std::max(widest, Extent(line, m_textFont).x);
    }
    // The width leaves out the smallGap between label and value; a value that wraps to no lines
    // gives height 0.
    return wxSize(labelWidth + widest, lineHeight * static_cast<int>(lines.size()));
}

wxSize PagePainter::RightNumber(const std::u16string& text, int x, int y) {
    const wxString padded = ToWx(PadLeft(text, 5));
    m_dc.SetFont(m_tableFont);
    m_dc.DrawText(padded, x, y);
    return Extent(padded, m_tableFont);
}

void PagePainter::TextRightAlignedTo(const wxString& text, const wxFont& font, int right, int y) {
    m_dc.SetFont(font);
    m_dc.DrawText(text, right - Extent(text, font).x, y);
}

// Stacks the title, a rule, the name row, four quarter-width fields, the date/time/duration row, a
// second rule and the comments; the result is measured from the content top.
int PagePainter::Header(int type) {
    const HeaderTexts t = MakeHeaderTexts(type, m_header, m_store);
    const int top = m_l.content.y;
    const int quarter = m_width / 4;
    const int lineHeight = LineHeight();

    m_dc.SetFont(m_titleFont);
    m_dc.DrawText(ToWx(t.title), m_x, top);
    const int titleHeight = Extent(ToWx(t.title), m_titleFont).y;
    // The rule sits one gap below the title, and y then skips the rule plus a gap on each side.
    Bar(m_x, top + titleHeight + m_l.gap, m_width, m_l.rule);
    int y = top + titleHeight + m_l.rule + 2 * m_l.gap;

    LabelAndValue(WxText(10050), u"", m_x, y);
    int height = LabelAndValue(WxText(10051), u" : " + t.name, m_x + quarter, y).y;
    // std::max keeps the row one line high even when the value wraps to no lines.
    y += std::max(height, lineHeight);

    // Pairs a text id with a pointer into t; t lives for this whole call.
    const std::pair<int, const std::u16string*> fields[4] = {
        {10052, &t.age}, {10053, &t.sex}, {10018, &t.height}, {10019, &t.weight}};
    height = lineHeight;
    for (int i = 0; i < 4; ++i) {
        const wxSize s = LabelAndValue(WxText(fields[i].first), u" : " + *fields[i].second,
                                       m_x + i * quarter, y);
        height = std::max(height, s.y);
    }
    y += height;

    // date.x covers the label and its fixed value text, so the date value is drawn straight after
    // them.
    const wxSize date = LabelAndValue(WxText(10056), GetText(10096), m_x, y);
    int x = m_x + date.x + m_l.smallGap;
    const wxString dateValue = ToWx(u" : " + t.date);
    m_dc.SetFont(m_textFont);
    m_dc.DrawText(dateValue, x, y);
    // The time field follows the date after a tenth of a layout unit.
    x += Extent(dateValue, m_textFont).x + m_l.unit / 10;
    LabelAndValue(WxText(10057), u" : " + t.time, x, y);
    LabelAndValue(WxText(10058), u" : " + t.duration, m_x + 2 * quarter, y);
    LabelAndValue(WxText(10059), u" : " + t.analysed, m_x + 3 * quarter, y);
    y += lineHeight;

    Bar(m_x, y + m_l.gap, m_width, m_l.rule);
    y += m_l.rule + 2 * m_l.gap;

    LabelAndValue(WxText(10060), u"", m_x, y);
    y += lineHeight;
    y += LabelAndValue(wxString(), t.comments, m_x, y).y;
    // textPoints doubles as a spacing in logical units below the comments.
    y += m_l.textPoints;
    return y - top;
}

// Labels sit at x; the desaturation and pulse numbers start 2 and 3 columns to the right. Headings
// are bold, and only the first heading also carries the column titles.
int PagePainter::EventDataTable(int x, int y) {
    const int top = y;
    const int lineHeight = LineHeight();
    // Width of a 5-character number, the width RightNumber pads to, so column titles end where the
    // numbers end.
    const int numberWidth = Extent("12345", m_tableFont).x;
    const int desatX = x + 2 * m_l.column, pulseX = x + 3 * m_l.column;
    bool first = true;
    for (const EventTableRow& row : EventDataRows(m_store)) {
        if (row.heading) {
            m_dc.SetFont(m_labelFont);
            m_dc.DrawText(ToWx(row.label), x, y);
            if (first) {
                TextRightAlignedTo(WxText(10006), m_labelFont, desatX + numberWidth, y);
                TextRightAlignedTo(WxText(10008), m_labelFont, pulseX + numberWidth, y);
                first = false;
            }
        } else {
            m_dc.SetFont(m_textFont);
            m_dc.DrawText(ToWx(row.label), x, y);
            // An empty desat or pulse field draws nothing, which leaves headings and SpO2-only
            // rows blank in that column.
            if (!row.desat.empty())
                RightNumber(row.desat, desatX, y);
            if (!row.pulse.empty())
                RightNumber(row.pulse, pulseX, y);
        }
        y += lineHeight;
    }
    return y - top;
}

int PagePainter::EventsByLevelTable(int x, int y) {
    const int top = y;
    const int lineHeight = LineHeight();
    m_dc.SetFont(m_labelFont);
    m_dc.DrawText(WxText(10063), x, y);
    // The count column sits a little further right than in the time table: the heading of
    // the level column is the wider one.
    const int countX = x + m_l.column + m_l.column / 4;
    TextRightAlignedTo(WxText(10084), m_labelFont, countX + Extent("12345", m_tableFont).x, y);
    y += lineHeight;
    for (const LevelRow& row : EventsByLevelRows(m_store)) {
        m_dc.SetFont(m_tableFont);
        m_dc.DrawText(ToWx(row.label), x, y);
        RightNumber(row.value, countX, y);
        y += lineHeight;
    }
    return y - top;
}

int PagePainter::TimeBelowLevelTable(int x, int y) {
    const int top = y;
    const int lineHeight = LineHeight();
    m_dc.SetFont(m_labelFont);
    m_dc.DrawText(WxText(10061), x, y);
    // The value column starts one column to the right of the label column.
    m_dc.DrawText(WxText(10062), x + m_l.column, y);
    y += lineHeight;
    for (const LevelRow& row : TimeBelowLevelRows(m_store)) {
        m_dc.SetFont(m_tableFont);
        m_dc.DrawText(ToWx(row.label), x, y);
        RightNumber(row.value, x + m_l.column, y);
        y += lineHeight;
    }
    return y - top;
}

// A heading, then two lines with the desaturation and pulse parameters inserted into their texts.
int PagePainter::AnalysisParametersBlock(int y) {
    const int top = y;
    y += LabelAndValue(WxText(10081), u"", m_x, y).y;
    const AnalysisParameters& p = m_in.parameters;
    y += LabelAndValue(wxString(), TextWithInts(10082, {p.desatDrop, p.desatDuration}), m_x, y).y;
    y += LabelAndValue(wxString(), TextWithInts(10083, {p.pulseChange, p.pulseDuration}), m_x, y).y;
    return y - top;
}

int PagePainter::TimeAxis(std::int64_t t0, std::int64_t span, int interval, int y) {
    // Tick length is a twentieth of a unit plus 1, so it is never 0.
    const int tick = m_l.unit / 20 + 1;
    const int labelHeight = Extent("00:00", m_textFont).y;
    m_dc.SetPen(m_framePen);
    m_dc.SetFont(m_textFont);
    // Half of the minimum, so the first label always passes the overlap test and adding smallGap
    // cannot overflow.
    int lastRight = std::numeric_limits<int>::min() / 2;
    // With no span, nothing is drawn, but the full height is still returned so the layout below
    // stays in place.
    if (span > 0) {
        for (const AxisLabel& label : TimeAxisLabels(t0, span, interval)) {
            const int x = m_x + ScaleOffset(label.offset, m_width, span);
            m_dc.DrawLine(x, y, x, y + tick);
            const wxString text = ToWx(label.text);
            const int w = Extent(text, m_textFont).x;
            // Labels that would run into the previous one are left out; the tick stays.
            if (x - w / 2 > lastRight + m_l.smallGap) {
                m_dc.DrawText(text, x - w / 2, y + tick);
                lastRight = x - w / 2 + w;
            }
        }
    }
    return tick + labelHeight + m_l.gap;
}

// Black bars mark the desaturation or pulse events over first .. last, inside an outlined band of
// fixed height. The label stands right-aligned just left of the band, centred vertically.
int PagePainter::EventBand(Series series, std::int64_t first, std::int64_t last, int y) {
    const int height = m_l.eventBandHeight;
    std::map<std::int32_t, std::int32_t> events;
    if (series == Series::SpO2)
        m_store.GetDesatEventLengths(events);
    else
        m_store.GetPulseEventLengths(events);

    const int textHeight = Extent(WxText(10084), m_textFont).y;
    TextRightAlignedTo(WxText(10084), m_textFont, m_x - m_l.smallGap,
                       y + (height - textHeight) / 2);
    m_dc.SetPen(m_framePen);
    m_dc.SetBrush(m_frameBrush);
    // A bar is at least m_l.rule wide, so a one-second event still shows.
    for (const Span& bar : EventBars(events, first, last, m_x, m_width, m_l.rule))
        m_dc.DrawRectangle(bar.x, y, bar.width, height);
    // The outline is drawn last with a transparent brush, so it does not cover the bars.
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(m_x, y, m_width, height);
    return height;
}

// Draws the title, the grey excluded spans, the grid with value labels, the SpO2 criteria line,
// the trace and the frame, then the event band below the box.
int PagePainter::Strip(Series series, std::int64_t first, std::int64_t last, int y, int height,
                       bool summary) {
    const int top = y;
    const bool spo2 = series == Series::SpO2;
    const int maximum = spo2 ? m_in.ranges[kSpO2Max] : m_in.ranges[kPulseMax];
    const int minimum = spo2 ? m_in.ranges[kSpO2Min] : m_in.ranges[kPulseMin];
    // low and high order the configured range, so an inverted range still scales upward.
    const int low = std::min(minimum, maximum), high = std::max(minimum, maximum);

    m_dc.SetFont(m_labelFont);
    m_dc.DrawText(WxText(spo2 ? 10087 : 10088), m_x, y);
    y += LineHeight();
    // Height clamped to 1, so ScaleOffset and the trace always get a non-empty box.
    const PageRect box{m_x, y, m_width, std::max(height, 1)};

    // Excluded stretches first, so that the trace stays visible over them.
    m_dc.SetPen(*wxGREY_PEN);
    m_dc.SetBrush(*wxGREY_BRUSH);
    for (const Span& s :
         ExcludedSpans(m_store.GetExcludedSegments(), first, last, box.x, box.width))
        m_dc.DrawRectangle(s.x, box.y, s.width, box.height);

    // Grid lines and their value labels.
    const int step = GridStep(minimum, maximum);
    const int labelHeight = Extent("100", m_tableFont).y;
    int lastLabelTop = std::numeric_limits<int>::max();
    // Starts at the smallest multiple of step not below low when low >= 0: low = 35, step = 10
    // gives (35 + 9) / 10 * 10 = 40.
    for (int v = (low + step - 1) / step * step; v <= high; v += step) {
        const int gy =
            high > low ? box.Bottom() - ScaleOffset(v - low, box.height, high - low) : box.Bottom();
        // Lines on or outside the frame are skipped; the frame draws the edges.
        if (gy > box.y && gy < box.Bottom()) {
            m_dc.SetPen(m_gridPen);
            m_dc.DrawLine(box.x, gy, box.Right(), gy);
        }
        // On a low strip the labels of a fine grid would overlap: every line keeps its grid,
        // only the labels that have room are written.
        const int labelTop = gy - labelHeight / 2;
        // v rises, so labels go upward; one is written only if its bottom is at or above the top
        // of the last label written.
        if (labelTop + labelHeight <= lastLabelTop) {
            const wxString label = ToWx(PadLeft(text::Format("%d", v), 3));
            TextRightAlignedTo(label, m_tableFont, box.x - m_l.smallGap, labelTop);
            lastLabelTop = labelTop;
        }
    }

    if (spo2) {
        const int level = m_store.GetCriteriaLevel();
        // The criteria line is drawn only strictly inside the range, never on the frame.
        if (level > low && level < high) {
            const int ly = ValueY(level, box, low, high);
            m_dc.SetPen(m_criteriaPen);
            m_dc.DrawLine(box.x, ly, box.Right(), ly);
        }
    }

    const auto& values = spo2 ? m_store.GetRawSpO2() : m_store.GetRawPulse();
    const wxPen heldPen(wxColour(128, 128, 128), m_l.penWidth);
    for (const TracePolyline& line :
         BuildTrace(values, first, last, box, low, high, summary && !spo2)) {
        m_dc.SetPen(line.held ? heldPen : (spo2 ? m_spo2Pen : m_pulsePen));
        std::vector<wxPoint> points;
        points.reserve(line.points.size());
        for (const TracePoint& p : line.points)
            points.emplace_back(p.x, p.y);
        m_dc.DrawLines(static_cast<int>(points.size()), points.data());
    }

    // The frame is drawn after the trace, so the trace never covers the border.
    m_dc.SetPen(m_framePen);
    m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
    m_dc.DrawRectangle(box.x, box.y, box.width, box.height);
    y += box.height + m_l.gap;
    y += EventBand(series, first, last, y);
    return y - top;
}

int PagePainter::StripPair(std::int64_t first, std::int64_t last, int y, int stripHeight) {
    // Fewer than two samples from first onward: nothing is drawn and 0 is returned, so a pair past
    // the end takes no space.
    if (first + 1 >= static_cast<std::int64_t>(m_store.GetCount()))
        return 0;
    const int top = y;
    // Axis origin is the recording's start time of day plus the sample index first.
    const std::int64_t t0 = StartTimeOfDay(m_header.startTime) + first;
    const std::int64_t span = last - first;
    // One label interval is shared by both axes of the pair.
    const int interval = StripLabelInterval(span);
    y += Strip(Series::SpO2, first, last, y, stripHeight, false);
    y += TimeAxis(t0, span, interval, y);
    y += Strip(Series::Pulse, first, last, y, stripHeight, false);
    y += TimeAxis(t0, span, interval, y) + m_l.gap;
    return y - top;
}

// Both strips cover the whole recording, 0 .. count, with summary set, so the pulse trace holds
// across missing values.
int PagePainter::GraphicSummary(int y) {
    const int top = y;
    const std::int64_t count = m_store.GetCount();
    y += LabelAndValue(WxText(10086), u"", m_x, y).y + m_l.gap;
    y += Strip(Series::SpO2, 0, count, y, m_l.fullStudyHeight, true);
    y += m_l.gap;
    y += Strip(Series::Pulse, 0, count, y, m_l.fullStudyHeight, true);
    // The axis height includes a trailing gap; subtracting it brings the centred title up under
    // the labels.
    y += TimeAxis(StartTimeOfDay(m_header.startTime), count, SummaryLabelInterval(count), y) -
         m_l.gap;
    const wxString title = WxText(10085);
    m_dc.SetFont(m_labelFont);
    m_dc.DrawText(title, m_x + (m_width - Extent(title, m_labelFont).x) / 2, y);
    y += Extent(title, m_labelFont).y;
    return y - top;
}

// Two charts share the width. The left plots the time-below curve on a 0..100 scale, the right
// shows the event counts per band on EventScaleMaximum's scale.
int PagePainter::Histograms(int y) {
    const int top = y;
    const int lineHeight = LineHeight();
    const int half = m_width / 2;
    // Example: m_width = 3500 gives 700 * 36 / 35 = 720.
    const int chartHeight = m_width / 5 * 36 / 35;
    const int labelWidth = Extent("100", m_tableFont).x + m_l.smallGap;
    const int labelHeight = Extent("100", m_tableFont).y;
    int bottom = y;

    for (int chart = 0; chart < 2; ++chart) {
        const int areaX = m_x + chart * half;
        // The left chart gives up half a column, which separates the two charts.
        const int areaWidth = half - (chart == 0 ? m_l.column / 2 : 0);
        m_dc.SetFont(m_labelFont);
        m_dc.DrawText(WxText(chart == 0 ? 10090 : 10084), areaX, y);
        const PageRect box{areaX + labelWidth + m_l.smallGap, y + lineHeight + labelHeight / 2,
                           areaWidth - labelWidth - 2 * m_l.smallGap, chartHeight};
        const int scale = chart == 0 ? 100 : EventScaleMaximum(m_store);
        auto valueY = [&](int v) {
            // Values are clamped to 0 .. scale, so a count above the scale stops at the top of the
            // box.
            return box.Bottom() - ScaleOffset(std::clamp(v, 0, scale), box.height, scale);
        };
        const std::vector<int> yLabels =
            chart == 0 ? std::vector<int>{0, 50, 100} : std::vector<int>{0, scale};
        for (int v : yLabels)
            TextRightAlignedTo(ToWx(PadLeft(text::Format("%d", v), 3)), m_tableFont,
                               box.x - m_l.smallGap, valueY(v) - labelHeight / 2);

        if (chart == 0) {
            const auto values = TimeBelowHistogram(m_store);
            std::vector<wxPoint> points;
            for (int i = 0; i < 71; ++i)
                points.emplace_back(box.x + ScaleOffset(i, box.width, 70), valueY(values[i]));
            m_dc.SetPen(m_framePen);
            m_dc.DrawLines(static_cast<int>(points.size()), points.data());
        } else {
            const auto counts = EventBandHistogram(m_store);
            m_dc.SetPen(m_framePen);
            m_dc.SetBrush(m_spo2Brush);
            for (int i = 0; i < 14; ++i) {
                if (counts[i] <= 0)
                    continue;
                const int v = 95 - 5 * i;
                // Band [v, v + 5) spans axis offsets 95 - v .. 100 - v; for i = 1 (v = 90) that is
                // offsets 5 .. 10, between the 95 and 90 ticks.
                const int x0 = box.x + ScaleOffset(95 - v, box.width, 70);
                const int x1 = box.x + ScaleOffset(100 - v, box.width, 70);
                const int barTop = valueY(counts[i]);
                m_dc.DrawRectangle(x0, barTop, std::max(x1 - x0, 1),
                                   std::max(box.Bottom() - barTop, 1));
            }
        }
        m_dc.SetPen(m_framePen);
        m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
        m_dc.DrawRectangle(box.x, box.y, box.width, box.height);

        int labelY = box.Bottom() + m_l.smallGap;
        m_dc.SetFont(m_tableFont);
        // Ticks and labels every 10 from 100 to 30, on the same 70-wide scale as the data.
        for (int v = 100; v >= 30; v -= 10) {
            const wxString text = wxString::Format("%d", v);
            const int x = box.x + ScaleOffset(100 - v, box.width, 70);
            m_dc.DrawLine(x, box.Bottom(), x, box.Bottom() + m_l.smallGap);
            m_dc.DrawText(text, x - Extent(text, m_tableFont).x / 2, labelY);
        }
        labelY += labelHeight;
        const wxString title = WxText(chart == 0 ? 10089 : 10091);
        m_dc.SetFont(m_labelFont);
        m_dc.DrawText(title, box.x + (box.width - Extent(title, m_labelFont).x) / 2, labelY);
        // bottom keeps the lower of the two charts' title lines.
        bottom = std::max(bottom, labelY + lineHeight);
    }
    return bottom - top;
}

// Two rules with bold labels below them: one over three quarters of the width, one over 7/32
// starting at 25/32.
void PagePainter::SignatureLine(int y) {
    const int h = Extent("Imn", m_labelFont).y;
    // Pushed down to leave four label heights above the content bottom; a y that is already lower
    // stays where it is.
    if (y + 4 * h < m_l.content.Bottom())
        y = m_l.content.Bottom() - 4 * h;
    Bar(m_x, y, m_width * 3 / 4, m_l.rule);
    const int dateX = m_x + m_width * 25 / 32;
    Bar(dateX, y, m_width * 7 / 32, m_l.rule);
    m_dc.SetFont(m_labelFont);
    m_dc.DrawText(WxText(10094), m_x, y + m_l.rule + m_l.gap);
    m_dc.DrawText(WxText(10095), dateX, y + m_l.rule + m_l.gap);
}

void PagePainter::Draw(int type, int pageNumber) {
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    m_dc.SetTextForeground(*wxBLACK);
    int y = m_l.content.y + Header(type);

    // In the summary the right half only gets a heading; the oximetry report puts the two level
    // tables at a half and three quarters.
    if (type == kSummaryReport || type == kOxiMetryReport) {
        const int top = y;
        const int half = m_width / 2, quarter = m_width / 4;
        int tallest = EventDataTable(m_x, y);
        std::vector<int> dividers{m_x + half};
        if (type == kSummaryReport) {
            LabelAndValue(WxText(10093), u"", m_x + half, y);
        } else {
            tallest = std::max(tallest, EventsByLevelTable(m_x + half, y));
            tallest = std::max(tallest, TimeBelowLevelTable(m_x + half + quarter, y));
            dividers.push_back(m_x + half + quarter);
        }
        // Height of the tallest table plus a gap; the horizontal rule sits there.
        const int h0 = tallest + m_l.gap;
        Bar(m_x, top + h0, m_width, m_l.rule);
        for (int right : dividers)
            Bar(right - 16 * m_l.rule, top, m_l.rule, h0);
        y = top + h0 + m_l.textPoints;
        y += AnalysisParametersBlock(y) + m_l.textPoints;
        y += GraphicSummary(y);
        if (type == kOxiMetryReport) {
            y += Extent("abc", m_textFont).y;
            Histograms(y);
        } else {
            SignatureLine(y);
        }
    } else if (type == kStripChartReport) {
        StripPair(m_in.shownFirst, m_in.shownFirst + m_in.shownSpan, y, m_l.stripChartHeight);
    } else if (type == kFullStudyReport) {
        const std::int64_t span = m_in.shownSpan;
        // Page p starts at span * (p - 1) * kStripPairsPerPage, so page 1 starts at sample 0 and
        // each page holds kStripPairsPerPage consecutive spans.
        const std::int64_t pageStart = span * (pageNumber - 1) * kStripPairsPerPage;
        for (int k = 0; k < kStripPairsPerPage; ++k) {
            const std::int64_t first = pageStart + k * span;
            y += StripPair(first, first + span, y, m_l.fullStudyHeight);
        }
        m_dc.SetFont(m_labelFont);
        // A page count below 1 is shown as 1.
        m_dc.DrawText(ToWx(TextWithInts(10097, {pageNumber, std::max(m_in.pageCount, 1)})), m_x,
                      y + m_l.gap);
    }
}

} // namespace

void DrawReportPage(int reportType, wxDC& dc, const wxRect& page, bool colour, int pageNumber,
                    const ReportInputs& inputs) {
    // The changers put back the caller's pen, brush, font and text colour when they go out of
    // scope after drawing.
    wxDCPenChanger pen(dc, dc.GetPen());
    wxDCBrushChanger brush(dc, dc.GetBrush());
    wxDCFontChanger font(dc, dc.GetFont());
    wxDCTextColourChanger textColour(dc, dc.GetTextForeground());
    PagePainter(dc, page, colour, inputs).Draw(reportType, pageNumber);
}

} // namespace report
