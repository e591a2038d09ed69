/*
 * Draws one view's panel into an off-screen bitmap and copies it to the caller's device context.
 * The bitmap holds the four live elements, the trend chart, a status box when two or more status
 * lines are set, and a white border. SetRect must size the bitmap and lay out the elements before
 * Paint; the constructor calls it. LoadWindow fills the chart from the view's sample store at a
 * start chosen by chart::WindowStart. Move reloads with the chart's current formatter, length and
 * step, shifted by a step or a whole window.
 */
#include "display/device_display.h"

#include "display/dc_state.h"
#include "i18n/wx_text.h"
#include "recording/sample_store.h"

#include <algorithm>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/pen.h>

namespace {

const wxColour kLightGrey(192, 192, 192);
const wxColour kRed(255, 0, 0);
const wxColour kBoxColour(192, 192, 127);

// Value held for a second without a reading; the chart draws it at the held level, in grey.
constexpr int kNoReading = -1234;

// Captions are rebuilt on each call, so UpdateTexts picks up the current language.
wxString Spo2ChartCaption() {
    return WxText(10006) + " (%)";
}
wxString PulseChartCaption() {
    return WxText(10008) + " (bpm)";
}
wxString Spo2ParamCaption() {
    return WxText(10007) + " (%)";
}
wxString PulseParamCaption() {
    return WxText(10009) + " (bpm)";
}

} // namespace

CDeviceDisplay::CDeviceDisplay(const wxRect& rect, const wxString& name, const wxColour& spo2Colour,
                               const wxColour& pulseColour)
    : CDisplayInRect(wxRect(0, 0, rect.width, rect.height), *wxBLACK), m_name(name) {
    // Elements start with an empty rectangle; SetRect at the end of the constructor places them.
    const wxRect none;
    m_spo2 = std::make_unique<CParamDisplay>(none, Spo2ParamCaption(), "--", spo2Colour);
    m_pulse = std::make_unique<CParamDisplay>(none, PulseParamCaption(), "---", pulseColour);
    m_wave = std::make_unique<CWaveDisplay>(none, 300, -3, 130, pulseColour);
    m_indicator = std::make_unique<CRestDisplay>(none, name);
    // This order is the drawing order and the order of m_elementRects.
    m_elements[0] = m_spo2.get();
    m_elements[1] = m_pulse.get();
    m_elements[2] = m_indicator.get();
    m_elements[3] = m_wave.get();

    // A 1x1 chart; SetRect gives it the panel's size.
    m_chart = std::make_unique<CTrendChart>(
        wxSize(1, 1), *wxWHITE_BRUSH, kLightGrey, 0, 300, 60, *wxBLACK,
        TrendSeriesStyle{Spo2ChartCaption(), 100, 70, 5, spo2Colour},
        TrendSeriesStyle{PulseChartCaption(), 255, 30, 15, pulseColour});
    // A 600-second window with labels every 60 seconds in minutes style.
    m_chart->SetTimeWindow(&chart::MinutesLabel, 0, 600, 60);
    ResetMessages();
    // The qualified call runs this class's layout directly.
    CDeviceDisplay::SetRect(rect);
}

CDeviceDisplay::~CDeviceDisplay() {
    // m_bitmap is destroyed before m_memoryDc because it is declared after it, so it is released
    // from the context first.
    m_memoryDc.SelectObject(wxNullBitmap);
}

void CDeviceDisplay::Update(wxDC*, const void*) {}

void CDeviceDisplay::SetRect(const wxRect& rect) {
    m_panelRect = rect;
    CDisplayInRect::SetRect(wxRect(0, 0, rect.width, rect.height));
    m_position = rect.GetPosition();

    const int w = rect.width;
    const int h = rect.height;
    // Example: 800x300 gives q 200 and t 100. The three right-hand elements are stacked 100 high
    // in x 600..799 and the wave fills 0..599 of the bottom row. Remainders of the divisions go to
    // the bottom row.
    const int q = w / 4;
    const int t = h / 3;
    m_elementRects[0] = wxRect(w - q, 0, q, t);
    m_elementRects[1] = wxRect(w - q, t, q, t);
    m_elementRects[2] = wxRect(w - q, 2 * t, q, h - 2 * t);
    m_elementRects[3] = wxRect(0, 2 * t, w - q, h - 2 * t);
    for (int i = 0; i < 4; ++i)
        m_elements[i]->SetRect(m_elementRects[i]);

    m_chart->SetSize(w, h);

    // The bitmap is replaced only when it is too small in either direction, so it never shrinks.
    // The old one is released from the context before it is replaced.
    if (!m_bitmap.IsOk() || m_bitmap.GetWidth() < w || m_bitmap.GetHeight() < h) {
        m_memoryDc.SelectObject(wxNullBitmap);
        m_bitmap = wxBitmap(std::max(1, w), std::max(1, h));
        m_memoryDc.SelectObject(m_bitmap);
        m_memoryDc.SetFont(*wxNORMAL_FONT);
    }
}

void CDeviceDisplay::Reset() {
    // One line hides the status box; the line's text is kept.
    m_messageCount = 1;
    for (CDisplayInRect* element : m_elements)
        element->Reset();
    m_chart->Reset();
}

void CDeviceDisplay::Paint(wxDC& dc, bool redrawChart, bool withData) {
    if (!m_visible)
        return;
    // Elements first, then the chart, then the box over the chart. The border is drawn last so
    // that nothing covers it.
    for (CDisplayInRect* element : m_elements)
        element->Draw(&m_memoryDc);
    m_chart->Paint(m_memoryDc, wxPoint(0, 0), redrawChart, withData);
    if (m_messageCount > 1) {
        const wxSize chartSize = m_chart->GetSize();
        // Centred on the chart. Example: an 800x300 chart puts the box at (150, 95).
        DrawMessageBox(wxRect((chartSize.x - kBoxWidth) / 2, (chartSize.y - kBoxHeight) / 2,
                              kBoxWidth, kBoxHeight));
    }
    {
        // Puts back the pen and brush changed for the border.
        DcStateGuard guard(m_memoryDc);
        m_memoryDc.SetPen(wxPen(*wxWHITE, 1));
        m_memoryDc.SetBrush(*wxTRANSPARENT_BRUSH);
        m_memoryDc.DrawRectangle(0, 0, m_panelRect.width, m_panelRect.height);
    }
    // Copies only the panel's size, since the bitmap may be larger.
    dc.Blit(m_position.x, m_position.y, m_panelRect.width, m_panelRect.height, &m_memoryDc, 0, 0);
}

void CDeviceDisplay::DrawMessageBox(const wxRect& box) {
    // The box is an AND pass (black frame and text on white) and then an OR pass (the same on
    // pale yellow): the chart shows through the box. Both are combined byte by byte, as the
    // raster operations would, on the pixels of the panel picture.
    auto pass = [&](const wxColour& background, int frames) {
        wxBitmap bitmap(box.width, box.height);
        wxMemoryDC dc(bitmap);
        dc.SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        dc.SetTextForeground(kRed);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        for (int i = 0; i < frames; ++i)
            dc.DrawRectangle(i, i, box.width - 2 * i, box.height - 2 * i);
        for (int k = 0; k < m_messageCount; ++k)
            dc.DrawText(m_messages[k], 10, 5 + 18 * k);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    // Worked pixels: the outer two frame pixels come out black (0 | 0). The next two come out pale
    // yellow (0 | box colour). Red text comes out red ((r,0,0) | (255,0,0)). Inside, each chart
    // byte is ORed with the box colour.
    const wxImage andPass = pass(*wxWHITE, 4);
    const wxImage orPass = pass(kBoxColour, 2);

    // Only the part of the box inside the bitmap is read back; with none, nothing is drawn.
    const wxRect area = box.Intersect(wxRect(m_bitmap.GetSize()));
    if (area.IsEmpty())
        return;
    wxImage picture = m_memoryDc.GetAsBitmap(&area).ConvertToImage();
    unsigned char* out = picture.GetData();
    const unsigned char* a = andPass.GetData();
    const unsigned char* o = orPass.GetData();
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // The pass images cover the whole box and the picture only the clipped area, so the
            // source is offset by the clip origin relative to the box. Each pixel is three bytes,
            // RGB.
            const size_t src =
                3 * (static_cast<size_t>(y + area.y - box.y) * box.width + (x + area.x - box.x));
            const size_t dst = 3 * (static_cast<size_t>(y) * area.width + x);
            for (int c = 0; c < 3; ++c)
                out[dst + c] = static_cast<unsigned char>((out[dst + c] & a[src + c]) | o[src + c]);
        }
    }
    m_memoryDc.DrawBitmap(wxBitmap(picture), area.x, area.y);
}

void CDeviceDisplay::LoadWindow(chart::LabelFormatter formatter, int length, int step,
                                const CSampleStore& store, bool followEnd, int delta) {
    const std::uint32_t count = store.GetCount();
    const std::uint32_t capacity = store.GetCapacity();
    m_sampleCount = count;
    const int start =
        chart::WindowStart(m_chart->GetStart(), delta, length, count, capacity, followEnd);

    std::map<int, int> marked;
    for (const auto& [segmentStart, segmentLength] : store.GetExcludedSegments())
        marked[segmentStart - start] = segmentLength;
    m_chart->SetMarkedRanges(marked);
    m_chart->SetTimeWindow(formatter, start, start + length, step);

    // With no samples, or a start at or past the last sample, the chart keeps the new window but
    // gets no samples and no marked ranges.
    if (count == 0 || (start > 0 && count <= static_cast<std::uint32_t>(start))) {
        m_chart->SetMarkedRanges({});
        return;
    }

    long long first = start;
    // When no earlier valid sample exists, first stays at start and that sample is loaded as it
    // is.
    if (start > 0 && !store.IsSampleValid(start)) {
        // A window that opens on a missing second starts at the last reading before it.
        for (int j = start - 1; j >= 0; --j) {
            if (store.IsSampleValid(j)) {
                const Sample* held = store.GetItem(static_cast<std::uint32_t>(j));
                const int pair[2] = {held->spo2, held->pulse};
                m_chart->AddSample(nullptr, wxPoint(), pair);
                // The held reading takes the place of sample start, so loading goes on from the
                // next one.
                first = start + 1;
                break;
            }
        }
    }
    // The end is inclusive: start 400 with length 600 loads indices 400..1000, cut at count and
    // capacity. A negative length counts as 0.
    const long long last = static_cast<long long>(start) + std::max(length, 0);
    for (long long i = first; i <= last && i < count && i < capacity; ++i) {
        const int index = static_cast<int>(i);
        const Sample* sample = store.GetItem(static_cast<std::uint32_t>(index));
        // Each value is checked on its own, so a second can have a valid pulse and a missing SpO2.
        const int pair[2] = {store.IsSpO2Valid(index) ? sample->spo2 : kNoReading,
                             store.IsPulseValid(index) ? sample->pulse : kNoReading};
        m_chart->AddSample(nullptr, wxPoint(), pair);
    }
}

void CDeviceDisplay::Move(const CSampleStore& store, int direction, bool followEnd) {
    int delta = 0;
    switch (direction) {
    case 1:
        delta = m_chart->GetStep();
        break;
    case 2:
        delta = m_chart->GetLength();
        break;
    case -1:
        delta = -m_chart->GetStep();
        break;
    case -2:
        delta = -m_chart->GetLength();
        break;
    default:
        return;
    }
    // delta is applied to the chart's current start inside LoadWindow.
    LoadWindow(m_chart->GetFormatter(), m_chart->GetLength(), m_chart->GetStep(), store, followEnd,
               delta);
}

void CDeviceDisplay::SetMessages(const std::vector<wxString>& lines) {
    // Lines past five are dropped. An empty list leaves no status lines, so no box is drawn.
    m_messageCount = std::min(static_cast<int>(lines.size()), kMaxMessages);
    for (int i = 0; i < m_messageCount; ++i)
        m_messages[i] = lines[i];
}

void CDeviceDisplay::ResetMessages() {
    m_messages[0] = WxText(10115) + "  " + m_name;
    m_messageCount = 1;
}

std::vector<wxString> CDeviceDisplay::GetMessages() const {
    return std::vector<wxString>(m_messages, m_messages + m_messageCount);
}

void CDeviceDisplay::UpdateTexts() {
    m_spo2->SetCaption(Spo2ParamCaption());
    m_pulse->SetCaption(PulseParamCaption());
    m_chart->SetCaptions(Spo2ChartCaption(), PulseChartCaption());
}

int CDeviceDisplay::TrackMouse(const wxPoint& point) {
    // The chart sits at the panel origin, so panel coordinates are chart coordinates. Example: a
    // panel at (10,20) and point (110,70) give (100,50).
    const wxPoint p = point - m_position;
    const wxSize size = m_chart->GetSize();
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y)
        return 0;
    return m_chart->HitTest(p);
}

void CDeviceDisplay::GetWindow(int* start, int* end) const {
    if (start)
        *start = m_chart->GetStart();
    if (end)
        *end = m_chart->GetStart() + m_chart->GetLength();
}
