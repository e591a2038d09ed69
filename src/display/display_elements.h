#pragma once

// Small drawn elements of a view's live area. An element is not a window: it owns a rectangle
// in the bitmap it draws into, keeps the value it shows and draws itself when told to. Each
// class fixes what the untyped data of Update points at:
//   CParamDisplay, CStringDisplay: const wxString*      CWaveDisplay: const int* (one sample)
//   CHistogramDisplay: const int* (level 0..20)         CHeartDisplay: ignored
//   CRestDisplay: const int* to two ints {bar level, beat flag}
// A null data pointer asks the element to draw what it holds.

#include <memory>
#include <vector>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

/// Base of the drawn elements (and of the view panel).
class CDisplayInRect {
public:
    /// Stores rect and colour (SetRect is not called).
    CDisplayInRect(const wxRect& rect, const wxColour& colour);
    virtual ~CDisplayInRect();
    CDisplayInRect(const CDisplayInRect&) = delete;
    CDisplayInRect& operator=(const CDisplayInRect&) = delete;

    /// Full redraw; the base calls Update(dc, nullptr) when dc is not null.
    virtual void Draw(wxDC* dc);
    /// Takes a new value when data is given, and draws.
    virtual void Update(wxDC* dc, const void* data) = 0;
    /// Places the element; the base stores the rectangle.
    virtual void SetRect(const wxRect& rect);
    /// Replaces the element colour; nothing is redrawn.
    virtual void SetColour(const wxColour& colour);
    /// Forgets the held value; the base does nothing.
    virtual void Reset();
    /// Draws the element rectangle with a 1-pixel pen of penColour and a brush of brushColour,
    /// then sets the context's default pen and brush (black outline, white fill).
    virtual void DrawFrame(wxDC& dc, const wxColour& penColour, const wxColour& brushColour);

    const wxRect& GetRect() const { return m_rect; }
    const wxColour& GetColour() const { return m_colour; }

protected:
    wxRect m_rect;
    wxColour m_colour;
};

/// The context defaults the elements leave behind: black 1-pixel pen, white brush.
void SetDefaultPenAndBrush(wxDC& dc);

/// One line of text centred in its rectangle.
class CStringDisplay : public CDisplayInRect {
public:
    CStringDisplay(const wxRect& rect, const wxColour& colour);
    /// Draws text (const wxString*) centred, in a font of height / 2 points; needs both a dc
    /// and a text. No background is drawn.
    void Update(wxDC* dc, const void* data) override;
};

/// A parameter: caption at the top left and the value text below it, on a black field.
class CParamDisplay : public CDisplayInRect {
public:
    CParamDisplay(const wxRect& rect, const wxString& caption, const wxString& invalidText,
                  const wxColour& colour);
    ~CParamDisplay() override;

    void Draw(wxDC* dc) override;
    /// Takes a value text (const wxString*), or the invalid marker when none; an unchanged text
    /// draws nothing. A null dc only stores the text.
    void Update(wxDC* dc, const void* data) override;
    /// Places the parameter; the value part is the lower three quarters.
    void SetRect(const wxRect& rect) override;
    /// Shows the invalid marker again; nothing is drawn.
    void Reset() override;
    /// Replaces the caption; nothing is redrawn. Always true.
    bool SetCaption(const wxString& caption);

    const wxString& GetCaption() const { return m_caption; }
    const wxString& GetCurrentText() const { return m_currentText; }
    const CStringDisplay& GetValueElement() const { return *m_value; }

private:
    wxString m_caption;
    wxString m_invalidText;
    wxString m_currentText;
    std::unique_ptr<CStringDisplay> m_value;
};

/// A sweeping waveform: new points overwrite old ones from left to right, with a gap of five
/// points ahead of the newest one.
class CWaveDisplay : public CDisplayInRect {
public:
    CWaveDisplay(const wxRect& rect, int pointCount, int minimum, int maximum,
                 const wxColour& colour);

    /// Recomputes every point (the rectangle may have moved), then Update(dc, nullptr).
    void Draw(wxDC* dc) override;
    /// Adds a sample (const int*, clamped to the range) when given, then clears the field and
    /// draws. A null dc does nothing at all, not even store the sample.
    void Update(wxDC* dc, const void* data) override;
    /// Write index 0 and every value at the minimum; nothing is drawn.
    void Reset() override;

    int GetWriteIndex() const { return m_writeIndex; }
    const std::vector<int>& GetValues() const { return m_values; }
    const std::vector<wxPoint>& GetPoints() const { return m_points; }

private:
    void ComputePoint(int i);
    void ComputeAllPoints();

    std::vector<int> m_values;
    int m_count;
    int m_writeIndex = 0;
    int m_minimum;
    int m_maximum;
    std::vector<wxPoint> m_points;
};

/// A vertical bar filled from the bottom in 20 steps.
class CHistogramDisplay : public CDisplayInRect {
public:
    explicit CHistogramDisplay(const wxRect& rect);
    /// Takes a level (const int*, 0..20) when given; an unchanged bar height draws nothing. The
    /// empty part uses the context's current pen and brush, the filled part a blue brush.
    void Update(wxDC* dc, const void* data) override;
    /// Bar height 0; nothing is drawn.
    void Reset() override;

    /// Height in pixels of the filled part as last drawn.
    int GetBarHeight() const { return m_barHeight; }

private:
    int m_barHeight = 0;
};

/// A filled heart outline.
class CHeartDisplay : public CDisplayInRect {
public:
    CHeartDisplay(const wxRect& rect, const wxColour& colour);
    /// Places the heart and computes its ten outline points.
    void SetRect(const wxRect& rect) override;
    /// Draws the heart: red outline, filled in the element colour (odd-even rule).
    void Update(wxDC* dc, const void* data) override;

    const wxPoint* GetOutline() const { return m_outline; }

private:
    wxPoint m_outline[10];
};

/// The pulse indicator: a level bar, a heart that beats and a caption at the bottom right.
class CRestDisplay : public CDisplayInRect {
public:
    CRestDisplay(const wxRect& rect, const wxString& caption);
    ~CRestDisplay() override;

    void Draw(wxDC* dc) override;
    /// Takes {bar level, beat flag} (const int*): a beat draws the large heart; the end of a
    /// beat clears the heart area and draws the small heart once.
    void Update(wxDC* dc, const void* data) override;
    void SetRect(const wxRect& rect) override;
    /// Resets the bar only.
    void Reset() override;

    bool IsSmallHeartShown() const { return m_smallHeartShown; }
    const wxRect& GetHeartArea() const { return m_heartArea; }
    const wxRect& GetCaptionArea() const { return m_captionArea; }
    const CHistogramDisplay& GetBar() const { return *m_bar; }
    const CHeartDisplay& GetLargeHeart() const { return *m_largeHeart; }
    const CHeartDisplay& GetSmallHeart() const { return *m_smallHeart; }

private:
    wxString m_caption;
    std::unique_ptr<CHistogramDisplay> m_bar;
    std::unique_ptr<CHeartDisplay> m_largeHeart;
    std::unique_ptr<CHeartDisplay> m_smallHeart;
    wxRect m_heartArea;
    wxRect m_captionArea;
    bool m_smallHeartShown = true;
};
