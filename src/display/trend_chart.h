#pragma once

#include "display/chart_math.h"
#include "display/trend_series.h"

#include <map>
#include <vector>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

/// Caption, value-axis range, label step and colour of one series of the trend chart.
struct TrendSeriesStyle {
    wxString caption;
    int maximum = 100;
    int minimum = 0;
    int step = 10;
    wxColour colour;
};

/// The trends of one view: SpO2 on a left value axis and pulse rate on a right one, over a
/// window of one-second samples under a time axis, with grey bands over marked (artifact)
/// stretches, a cursor with a readout, a dotted criteria line and two dot-dash limit lines.
///
/// Not a window: the chart composes its picture in its own bitmaps and copies it into the
/// device context handed to Paint. Each drawing routine takes the context to draw into and
/// puts back the pen, brush, font and text colour it changed. Series 0 is SpO2, 1 pulse.
class CTrendChart {
public:
    static constexpr int kSpO2 = 0;
    static constexpr int kPulse = 1;
    /// HitTest result when the pulse limit was set: this plus the new level.
    static constexpr int kPulseLimitBase = 10000;
    /// HitTest result when no limit was set (cursor moved, hidden or left alone).
    static constexpr int kNoLimit = 20001;

    /// Builds the chart for a window start..end (seconds, end exclusive; a window of length 0
    /// counts as length 1) with time labels every step seconds.
    CTrendChart(const wxSize& size, const wxBrush& background, const wxColour& frameColour,
                int start, int end, int step, const wxColour& axisColour,
                const TrendSeriesStyle& spo2, const TrendSeriesStyle& pulse);
    ~CTrendChart();
    CTrendChart(const CTrendChart&) = delete;
    CTrendChart& operator=(const CTrendChart&) = delete;

    /// Resizes the picture (pixels; below 1 counts as 1), lays the points out again and
    /// redraws everything.
    void SetSize(int width, int height);
    /// Empties the chart for the window start..end with labels every step seconds, labelled by
    /// formatter (null: the built-in labels). Nothing is drawn.
    void SetTimeWindow(chart::LabelFormatter formatter, int start, int end, int step);
    /// Adds one second {SpO2, pulse} (pair points at two integers; null does nothing); a full
    /// window scrolls by one second. With a dc, paints the whole chart into it at position.
    void AddSample(wxDC* dc, const wxPoint& position, const int* pair);
    /// Moves the window by d seconds and hides the cursor; always true.
    bool ScrollBy(int d);
    /// Composes the picture: background and bands (withBackground), traces and axes
    /// (withData, else the saved layer), then cursor, readout and reference lines.
    void Redraw(bool withBackground, bool withData);
    /// Optionally redraws (Redraw(true, withData)), then copies the picture to dc at position.
    void Paint(wxDC& dc, const wxPoint& position, bool redraw, bool withData);

    /// Handles a mouse position relative to the chart: left of the plot sets the SpO2 limit
    /// (result: the level), right of it the pulse limit (result: kPulseLimitBase + level),
    /// inside it moves or hides the cursor (result: kNoLimit). Nothing is drawn.
    int HitTest(const wxPoint& point);
    /// Window position (seconds) under a point: start at or left of the plot, start + the
    /// number of shown values at or right of it.
    int GetTimeAt(const wxPoint& point) const;
    /// -1 left of the plot, 1 right of it, 0 on or between its edges.
    int GetSide(const wxPoint& point) const;

    /// Empties the chart: window moved to start 0 with its length kept, marked ranges cleared,
    /// cursor hidden; redraws.
    void Reset();
    /// Replaces both captions and redraws; always true.
    bool SetCaptions(const wxString& spo2Caption, const wxString& pulseCaption);

    /// Window start in seconds.
    int GetStart() const { return m_start; }
    /// Window length in seconds (end - start).
    int GetLength() const { return m_end - m_start; }
    /// Time-axis label step in seconds.
    int GetStep() const { return m_step; }
    chart::LabelFormatter GetFormatter() const { return m_formatter; }
    wxSize GetSize() const { return m_size; }
    /// Seconds added to window positions for time-of-day labels.
    void SetTimeOffset(int seconds) { m_timeOffset = seconds; }
    int GetTimeOffset() const { return m_timeOffset; }
    /// SpO2 level of the dotted criteria line.
    void SetCriteriaLevel(int level) { m_criteriaLevel = level; }
    int GetCriteriaLevel() const { return m_criteriaLevel; }
    /// Grey bands: start (samples from the window start) -> length in samples.
    void SetMarkedRanges(const std::map<int, int>& ranges) { m_markedRanges = ranges; }
    const std::map<int, int>& GetMarkedRanges() const { return m_markedRanges; }

    /// Limit level of series i, on that series' scale.
    int GetLimitLevel(int series) const { return m_limit[series]; }
    bool IsCursorShown() const { return m_cursorShown; }
    /// Cursor position in samples from the window start.
    int GetCursorIndex() const { return m_cursorIndex; }
    /// Values of series i under the cursor (levels of held seconds).
    int GetCursorValue(int series) const { return m_cursorValue[series]; }
    const chart::TrendSeries& GetSeries(int series) const { return m_series[series]; }
    const chart::PlotArea& GetPlotArea() const { return m_area; }
    /// Left margin L in pixels.
    int GetMargin() const { return m_margin; }
    const wxColour& GetSeriesColour(int series) const { return m_style[series].colour; }

    // The parts of the picture, each drawn into dc in chart coordinates.
    /// Grey bands of the marked ranges inside the window.
    void DrawMarkedRanges(wxDC& dc) const;
    /// Both traces; segments ending on a missing second are grey.
    void DrawTraces(wxDC& dc) const;
    /// Time axis with time-of-day labels, and the plot's top line.
    void DrawTimeAxis(wxDC& dc) const;
    /// Both value axes with their labels and captions.
    void DrawValueAxes(wxDC& dc) const;
    /// Cursor line and readout.
    void DrawCursor(wxDC& dc) const;

    /// Texts and places of the cursor readout as DrawCursor draws them into dc.
    struct Readout {
        wxString texts[3]; ///< SpO2, pulse, time of day
        wxPoint positions[3];
        int gap = 10; ///< 5 on a narrow chart, where the texts lose their prefixes
    };
    Readout GetReadout(wxDC& dc) const;
    /// Criteria line and the two limit lines with their levels. A level whose text would run
    /// into a caption above the plot (a line at the top of the scale) is written just below
    /// its line instead of above it.
    void DrawReferenceLines(wxDC& dc) const;
    /// Where the caption of series (kSpO2, kPulse) is written, as DrawValueAxes writes it.
    wxRect CaptionRect(wxDC& dc, int series) const;

private:
    void ResetSeries();
    void SelectBitmaps();

    chart::LabelFormatter m_formatter = nullptr;
    wxSize m_size;
    wxMemoryDC m_compositionDc;
    wxBitmap m_composition;
    wxBitmap m_background;
    wxMemoryDC m_savedDc;
    wxBitmap m_saved;
    wxBrush m_backgroundBrush;
    wxColour m_frameColour;
    int m_margin = 0;
    chart::PlotArea m_area;
    TrendSeriesStyle m_style[2];
    int m_limit[2] = {0, 0};
    int m_criteriaLevel = 0;
    chart::TrendSeries m_series[2];
    int m_start = 0;
    int m_end = 1;
    int m_step = 60;
    wxColour m_axisColour;
    bool m_cursorShown = false;
    int m_cursorIndex = -1;
    int m_cursorValue[2] = {0, 0};
    int m_timeOffset = 0;
    std::map<int, int> m_markedRanges;

    wxFont m_boldFont;
    wxFont m_readoutFont;
    // Scratch space of DrawTraces, kept to avoid allocating on every redraw.
    mutable std::vector<chart::TraceSegment> m_lines;
};
