#pragma once

#include <wx/dc.h>

/// Puts back the pen, brush, font and text colour of a device context when it goes out of
/// scope, so that a drawing routine leaves the context as it found it.
class DcStateGuard {
public:
    explicit DcStateGuard(wxDC& dc)
        : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()), m_font(dc.GetFont()),
          m_textColour(dc.GetTextForeground()) {}
    ~DcStateGuard() {
        m_dc.SetPen(m_pen);
        m_dc.SetBrush(m_brush);
        if (m_font.IsOk())
            m_dc.SetFont(m_font);
        if (m_textColour.IsOk())
            m_dc.SetTextForeground(m_textColour);
    }
    DcStateGuard(const DcStateGuard&) = delete;
    DcStateGuard& operator=(const DcStateGuard&) = delete;

private:
    wxDC& m_dc;
    wxPen m_pen;
    wxBrush m_brush;
    wxFont m_font;
    wxColour m_textColour;
};
