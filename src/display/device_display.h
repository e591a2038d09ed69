#pragma once

#include "display/chart_math.h"
#include "display/display_elements.h"
#include "display/trend_chart.h"

#include <memory>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

class CSampleStore;
class CParamDisplay;
class CWaveDisplay;
class CRestDisplay;

/// The display of one view: a rectangle of the main frame's client area in which the view's
/// recording is drawn. Not a window: the frame gives it its rectangle, forwards mouse positions
/// and asks it to paint into a device context. It owns an off-screen bitmap (which only grows),
/// the view's trend chart, four live elements drawn under the chart, up to five status lines
/// drawn as a box over the chart, and a thin white border. It reads the view's sample store,
/// which the frame owns.
class CDeviceDisplay : public CDisplayInRect {
public:
    /// Number of status lines kept.
    static constexpr int kMaxMessages = 5;
    /// Size of the status box in pixels.
    static constexpr int kBoxWidth = 500;
    static constexpr int kBoxHeight = 110;

    /// A panel named name (the view number as text) at rect in the frame's client area.
    CDeviceDisplay(const wxRect& rect, const wxString& name, const wxColour& spo2Colour,
                   const wxColour& pulseColour);
    ~CDeviceDisplay() override;

    /// Does nothing: the panel takes no values.
    void Update(wxDC* dc, const void* data) override;
    /// Lays the panel out at rect (frame client coordinates): elements, chart size, bitmap.
    void SetRect(const wxRect& rect) override;
    /// Shows one line again (no box), resets every element and the chart (which redraws).
    void Reset() override;

    /// Composes the panel (elements, chart, status box, border) and copies it to dc at the
    /// panel's position; nothing while the panel is hidden.
    void Paint(wxDC& dc, bool redrawChart, bool withData);

    /// Loads a window of length seconds of store into the chart, at the chart's start moved by
    /// delta seconds (followEnd: ending at the newest sample), with time labels every step
    /// seconds by formatter. Nothing is painted.
    void LoadWindow(chart::LabelFormatter formatter, int length, int step,
                    const CSampleStore& store, bool followEnd, int delta);
    /// Moves the window by one label step (direction 1, -1) or one window length (2, -2);
    /// other directions do nothing.
    void Move(const CSampleStore& store, int direction, bool followEnd);

    /// The first five texts become the status lines; two or more lines show the status box.
    void SetMessages(const std::vector<wxString>& lines);
    /// One line: "Warning", two spaces and the name (so no box is drawn).
    void ResetMessages();
    /// Builds the chart's and the parameters' captions again in the current language; the
    /// chart redraws.
    void UpdateTexts();
    /// Passes a point of the frame's client area to the chart's HitTest when it lies on the
    /// chart; 0 (nothing changed) otherwise.
    int TrackMouse(const wxPoint& point);

    /// Chart window start and end (seconds, end = start + length); either may be null.
    void GetWindow(int* start, int* end) const;
    wxSize GetChartSize() const { return m_chart->GetSize(); }
    /// The panel rectangle in the frame's client area.
    const wxRect& GetPanelRect() const { return m_panelRect; }
    CTrendChart* GetChart() const { return m_chart.get(); }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    /// Seconds of day at which the recording started, for time-of-day labels.
    void SetTimeOffset(int seconds) { m_chart->SetTimeOffset(seconds); }

    const wxString& GetName() const { return m_name; }
    /// The status lines in use.
    std::vector<wxString> GetMessages() const;
    /// Store count at the last window load.
    std::uint32_t GetSampleCount() const { return m_sampleCount; }
    /// Size of the off-screen bitmap (at least the panel size).
    wxSize GetBitmapSize() const { return m_bitmap.GetSize(); }
    /// The four elements in drawing order: SpO2, pulse, pulse indicator, wave.
    CDisplayInRect* GetElement(int i) const { return m_elements[i]; }
    /// Element rectangles in the order SpO2, pulse, pulse indicator, wave.
    const wxRect& GetElementRect(int i) const { return m_elementRects[i]; }

private:
    void DrawMessageBox(const wxRect& box);

    wxPoint m_position;
    wxRect m_panelRect;
    wxMemoryDC m_memoryDc;
    wxBitmap m_bitmap;
    wxString m_name;
    bool m_visible = true;
    std::unique_ptr<CParamDisplay> m_spo2;
    std::unique_ptr<CParamDisplay> m_pulse;
    std::unique_ptr<CWaveDisplay> m_wave;
    std::unique_ptr<CRestDisplay> m_indicator;
    CDisplayInRect* m_elements[4] = {};
    std::unique_ptr<CTrendChart> m_chart;
    std::uint32_t m_sampleCount = 0;
    wxString m_messages[kMaxMessages];
    int m_messageCount = 0;
    wxRect m_elementRects[4];
};
