/*
 * Draws small live-view elements into a device context, each inside its own rectangle. Update
 * takes a value through an untyped pointer whose type each class fixes, while Draw repaints what
 * the element holds; a null dc makes the drawing methods return. CParamDisplay and CRestDisplay
 * own child elements, place them in their own SetRect and forward drawing to them, so a composite
 * must be re-placed through SetRect whenever its rectangle moves. Elements that change pen or
 * brush end with SetDefaultPenAndBrush, so the next element starts from a black pen and a white
 * brush.
 */
#include "display/display_elements.h"

#include "display/dc_state.h"

#include <algorithm>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/pen.h>

namespace {

const wxColour kBlack(0, 0, 0);
const wxColour kLightGrey(192, 192, 192);
const wxColour kRed(255, 0, 0);
const wxColour kBlue(0, 0, 255);
const wxColour kWhite(255, 255, 255);

// Clamps the size to at least one point, so a very small rectangle whose derived size rounds to 0
// still gets a usable font.
wxFont ElementFont(int pointSize, wxFontStyle style, wxFontWeight weight) {
    return wxFont(std::max(1, pointSize), wxFONTFAMILY_DEFAULT, style, weight, false, wxString());
}

// A rectangle of the given size centred in area.
wxRect CentredIn(const wxRect& area, int width, int height) {
    // The offset goes negative when the inner size is larger than area; e.g. area x 10 and width
    // 100 with a width of 80 give x 20.
    return wxRect(area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width,
                  height);
}

} // namespace

void SetDefaultPenAndBrush(wxDC& dc) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
}

// ---------------------------------------------------------------------------------------------

CDisplayInRect::CDisplayInRect(const wxRect& rect, const wxColour& colour)
    : m_rect(rect), m_colour(colour) {}

CDisplayInRect::~CDisplayInRect() = default;

// An element that keeps no state beyond its rectangle gets a full redraw by drawing its held value
// again.
void CDisplayInRect::Draw(wxDC* dc) {
    if (dc)
        Update(dc, nullptr);
}

void CDisplayInRect::SetRect(const wxRect& rect) {
    m_rect = rect;
}

void CDisplayInRect::SetColour(const wxColour& colour) {
    m_colour = colour;
}

void CDisplayInRect::Reset() {}

void CDisplayInRect::DrawFrame(wxDC& dc, const wxColour& penColour, const wxColour& brushColour) {
    dc.SetPen(wxPen(penColour, 1));
    dc.SetBrush(wxBrush(brushColour));
    dc.DrawRectangle(m_rect);
    // Restores the shared defaults so the next element drawn into the same context does not
    // inherit these colours.
    SetDefaultPenAndBrush(dc);
}

// ---------------------------------------------------------------------------------------------

CStringDisplay::CStringDisplay(const wxRect& rect, const wxColour& colour)
    : CDisplayInRect(rect, colour) {}

void CStringDisplay::Update(wxDC* dc, const void* data) {
    // Without a text there is nothing to show, so null data draws nothing here, unlike the
    // elements that hold their value.
    if (!dc || !data)
        return;
    const wxString& text = *static_cast<const wxString*>(data);
    DcStateGuard guard(*dc);
    // The font follows the rectangle: a 40-pixel-high rectangle gives 20 points.
    dc->SetFont(ElementFont(m_rect.height / 2, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc->SetTextForeground(m_colour);
    wxCoord w = 0;
    wxCoord h = 0;
    dc->GetTextExtent(text, &w, &h);
    // Centres by the measured extent: a rectangle at x 0 and 100 wide with text 40 wide starts the
    // text at x 30. Only the text pixels are painted, so the caller must clear the background
    // first.
    dc->DrawText(text, m_rect.x + (m_rect.width - w) / 2, m_rect.y + (m_rect.height - h) / 2);
}

// ---------------------------------------------------------------------------------------------

CParamDisplay::CParamDisplay(const wxRect& rect, const wxString& caption,
                             const wxString& invalidText, const wxColour& colour)
    : CDisplayInRect(rect, colour), m_caption(caption), m_invalidText(invalidText),
      m_currentText(invalidText), m_value(std::make_unique<CStringDisplay>(rect, colour)) {
    // The base constructor only stores the rectangle, so the value child, built with the full
    // rectangle, is placed here; the qualified call keeps it to this class's version.
    CParamDisplay::SetRect(rect);
}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::SetRect(const wxRect& rect) {
    CDisplayInRect::SetRect(rect);
    // The caption takes the top quarter; e.g. height 40 puts the value 10 pixels lower with 30
    // pixels of height.
    const int top = rect.height / 4;
    m_value->SetRect(wxRect(rect.x, rect.y + top, rect.width, rect.height - top));
}

void CParamDisplay::Draw(wxDC* dc) {
    if (!dc)
        return;
    // Clears the whole field to black first, because the value text has no background and would
    // otherwise overlay the previous text.
    DrawFrame(*dc, kLightGrey, kBlack);
    {
        DcStateGuard guard(*dc);
        // The caption font is a tenth of the height but never below 8 points.
        dc->SetFont(
            ElementFont(std::max(m_rect.height / 10, 8), wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        dc->SetTextForeground(m_colour);
        dc->DrawText(m_caption, m_rect.x + 5, m_rect.y);
    }
    // The child centres the text in the lower part, in a font half that part's height.
    m_value->Update(dc, &m_currentText);
}

void CParamDisplay::Update(wxDC* dc, const void* data) {
    if (data) {
        const wxString& text = *static_cast<const wxString*>(data);
        // An unchanged text skips the redraw, so calling Update with the same value on every tick
        // draws nothing.
        if (text == m_currentText)
            return;
        m_currentText = text;
    } else {
        if (m_currentText == m_invalidText)
            return;
        m_currentText = m_invalidText;
    }
    // Draw repaints frame, caption and value; with a null dc it returns, leaving only the stored
    // text changed.
    Draw(dc);
}

void CParamDisplay::Reset() {
    m_currentText = m_invalidText;
}

bool CParamDisplay::SetCaption(const wxString& caption) {
    m_caption = caption;
    return true;
}

// ---------------------------------------------------------------------------------------------

CWaveDisplay::CWaveDisplay(const wxRect& rect, int pointCount, int minimum, int maximum,
                           const wxColour& colour)
    : CDisplayInRect(rect, colour), m_values(std::max(1, pointCount), 0),
      m_count(std::max(1, pointCount)), m_minimum(minimum), m_maximum(maximum), m_points(m_count) {
    // Values start at 0, and every point gets its x position here; later samples only recompute y.
    ComputeAllPoints();
}

void CWaveDisplay::ComputePoint(int i) {
    const int bottom = m_rect.y + m_rect.height - 1;
    // Equal limits would divide by zero, so the range falls back to 1.
    const int range = m_maximum == m_minimum ? 1 : m_maximum - m_minimum;
    // The product is taken in long long so width times index cannot overflow int; e.g. width 300,
    // count 100 and i 50 give an x offset of 150.
    m_points[i].x =
        m_rect.x + static_cast<int>((static_cast<long long>(m_rect.width) * i) / m_count);
    // Higher values sit higher: with rect.y 0, height 100, minimum 0 and maximum 200, value 100
    // gives y 99 - 50 = 49.
    m_points[i].y = bottom - ((m_values[i] - m_minimum) * m_rect.height) / range;
}

void CWaveDisplay::ComputeAllPoints() {
    for (int i = 0; i < m_count; ++i)
        ComputePoint(i);
}

void CWaveDisplay::Draw(wxDC* dc) {
    // The rectangle may have changed since the points were computed, so all x and y positions are
    // rebuilt before drawing.
    ComputeAllPoints();
    Update(dc, nullptr);
}

void CWaveDisplay::Update(wxDC* dc, const void* data) {
    if (!dc)
        return;
    if (data) {
        int v = *static_cast<const int*>(data);
        if (v >= m_maximum)
            v = m_maximum;
        else if (v < m_minimum)
            v = m_minimum;
        // Wraps the sweep: after the last point the next sample overwrites point 0, while the
        // older points to its right stay on screen.
        if (m_writeIndex >= m_count)
            m_writeIndex = 0;
        m_values[m_writeIndex] = v;
        const int bottom = m_rect.y + m_rect.height - 1;
        const int range = m_maximum == m_minimum ? 1 : m_maximum - m_minimum;
        // Only y changes for a new sample; the x of each slot is fixed by its index.
        m_points[m_writeIndex].y = bottom - ((v - m_minimum) * m_rect.height) / range;
        ++m_writeIndex;
    }
    // The whole field is cleared, and both parts of the trace are redrawn on every call.
    DrawFrame(*dc, kLightGrey, kBlack);
    dc->SetPen(wxPen(m_colour, std::max(m_rect.height / 96, 2)));
    // A polyline needs two points; a single point draws nothing.
    if (m_writeIndex > 1)
        dc->DrawLines(m_writeIndex, m_points.data());
    // The second polyline resumes five points after the newest, which leaves the gap; e.g. count
    // 100 and write index 40 draw points 0 to 39 and 45 to 99, so 40 to 44 stay blank.
    const int rest = m_count - m_writeIndex - 5;
    if (rest > 1)
        dc->DrawLines(rest, m_points.data() + m_writeIndex + 5);
    SetDefaultPenAndBrush(*dc);
}

void CWaveDisplay::Reset() {
    m_writeIndex = 0;
    // Points are recomputed so the flat line at the minimum appears with the next Draw or Update.
    std::fill(m_values.begin(), m_values.end(), m_minimum);
    ComputeAllPoints();
}

// ---------------------------------------------------------------------------------------------

CHistogramDisplay::CHistogramDisplay(const wxRect& rect) : CDisplayInRect(rect, kBlack) {}

void CHistogramDisplay::Update(wxDC* dc, const void* data) {
    if (!dc)
        return;
    int height = m_barHeight;
    if (data) {
        // Maps level 0..20 onto the rectangle height; e.g. level 10 in a 60-pixel rectangle gives
        // 30 pixels. Integer division can leave a new level at the same height, which then draws
        // nothing.
        height = (*static_cast<const int*>(data) * m_rect.height) / 20;
        if (height == m_barHeight)
            return;
    }
    // The upper, empty part uses whatever pen and brush the context has, normally the white
    // default brush.
    const int empty = m_rect.height - height;
    dc->DrawRectangle(m_rect.x, m_rect.y, m_rect.width, empty);
    dc->SetBrush(wxBrush(kBlue));
    dc->DrawRectangle(m_rect.x, m_rect.y + empty, m_rect.width, height);
    dc->SetBrush(*wxWHITE_BRUSH);
    // Stored only after drawing, so a null-data call redraws the last height.
    m_barHeight = height;
}

void CHistogramDisplay::Reset() {
    m_barHeight = 0;
}

// ---------------------------------------------------------------------------------------------

CHeartDisplay::CHeartDisplay(const wxRect& rect, const wxColour& colour)
    : CDisplayInRect(rect, colour) {}

void CHeartDisplay::SetRect(const wxRect& rect) {
    CDisplayInRect::SetRect(rect);
    const int x = rect.x;
    const int y = rect.y;
    const int w = rect.width;
    const int h = rect.height;
    // cx is the heart's vertical axis, one pixel left of the centre; the lobe offsets scale with
    // width, e.g. width 64 gives wide 18 and narrow 12.
    const int cx = x + w / 2 - 1;
    const int wide = (9 * w) / 32;
    const int narrow = (3 * w) / 16;
    // Points run from the left side down to the bottom tip at cx, up the right side, over the
    // right lobe, into the notch at cx a quarter down, and over the left lobe.
    m_outline[0] = wxPoint(x, y + h / 4);
    m_outline[1] = wxPoint(x, y + h / 2);
    m_outline[2] = wxPoint(cx, y + h - 1);
    m_outline[3] = wxPoint(x + w - 2, y + h / 2);
    m_outline[4] = wxPoint(x + w - 2, y + h / 4);
    m_outline[5] = wxPoint(cx + wide, y + h / 16);
    m_outline[6] = wxPoint(cx + narrow, y + h / 16);
    m_outline[7] = wxPoint(cx, y + h / 4);
    m_outline[8] = wxPoint(cx - narrow, y + h / 16);
    m_outline[9] = wxPoint(cx - wide, y + h / 16);
}

void CHeartDisplay::Update(wxDC* dc, const void*) {
    if (!dc)
        return;
    dc->SetPen(wxPen(kRed, 1));
    dc->SetBrush(wxBrush(m_colour));
    // The odd-even rule fills the inside of the ten-point outline; data is ignored because the
    // heart holds no value.
    dc->DrawPolygon(10, m_outline, 0, 0, wxODDEVEN_RULE);
    SetDefaultPenAndBrush(*dc);
}

// ---------------------------------------------------------------------------------------------

CRestDisplay::CRestDisplay(const wxRect& rect, const wxString& caption)
    : CDisplayInRect(rect, kBlack), m_caption(caption),
      m_bar(std::make_unique<CHistogramDisplay>(rect)),
      m_largeHeart(std::make_unique<CHeartDisplay>(rect, kRed)),
      m_smallHeart(std::make_unique<CHeartDisplay>(rect, kRed)) {
    // Places the bar, both hearts and the caption area; the children were built with the full
    // rectangle and are only placed correctly after this.
    CRestDisplay::SetRect(rect);
    m_smallHeartShown = true;
}

CRestDisplay::~CRestDisplay() = default;

void CRestDisplay::SetRect(const wxRect& rect) {
    CDisplayInRect::SetRect(rect);
    // The left quarter holds the bar: width 200 gives a 50-pixel bar and a 150-pixel caption area
    // to its right.
    const int q = rect.width / 4;
    m_bar->SetRect(wxRect(rect.x, rect.y + 1, q, rect.height - 1));
    m_captionArea = wxRect(rect.x + q, rect.y, rect.width - q, rect.height);
    // The heart area is the top-left three quarters of the caption area, leaving room for the
    // caption at the bottom right.
    m_heartArea = wxRect(m_captionArea.x, m_captionArea.y + 1, (m_captionArea.width * 3) / 4,
                         (m_captionArea.height * 3) / 4);
    m_largeHeart->SetRect(
        CentredIn(m_heartArea, (m_heartArea.width * 4) / 5, (m_heartArea.height * 4) / 5));
    m_smallHeart->SetRect(CentredIn(m_heartArea, m_heartArea.width / 2, m_heartArea.height / 2));
}

void CRestDisplay::Draw(wxDC* dc) {
    if (!dc)
        return;
    DrawFrame(*dc, kLightGrey, kBlack);
    // Bar and small heart are drawn before the caption, so the caption stays on top.
    Update(dc, nullptr);
    DcStateGuard guard(*dc);
    dc->SetFont(
        ElementFont(std::max(m_rect.height / 8, 10), wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD));
    dc->SetTextForeground(kWhite);
    wxCoord w = 0;
    wxCoord h = 0;
    dc->GetTextExtent(m_caption, &w, &h);
    // Aligns the caption's bottom-right corner with that of the caption area.
    dc->DrawText(m_caption, m_captionArea.GetRight() - w + 1, m_captionArea.GetBottom() - h + 1);
}

void CRestDisplay::Update(wxDC* dc, const void* data) {
    if (!dc)
        return;
    // The bar reads only the first int of the pair as its level; null data redraws the last bar
    // height.
    m_bar->Update(dc, data);
    const int* pair = static_cast<const int*>(data);
    // A beat flag of 1 draws the large heart over whatever is there and marks the small heart as
    // no longer shown.
    if (pair && pair[1] == 1) {
        m_largeHeart->Update(dc, nullptr);
        m_smallHeartShown = false;
    } else if (!pair || !m_smallHeartShown) {
        // The large heart covers the small one; only the end of a beat clears the area.
        dc->SetPen(wxPen(kBlack, 1));
        dc->SetBrush(wxBrush(kBlack));
        dc->DrawRectangle(m_heartArea);
        SetDefaultPenAndBrush(*dc);
        m_smallHeart->Update(dc, nullptr);
        m_smallHeartShown = true;
    }
}

void CRestDisplay::Reset() {
    // The heart state and the caption are kept; only the bar height goes back to 0.
    m_bar->Reset();
}
