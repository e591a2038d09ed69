#pragma once

#include "display/chart_math.h"

#include <vector>

namespace chart {

/// One series of the trend chart: the values of its window, oldest first, and their pixel
/// points. The value buffer holds 2n + 1 values so that n + 1 can be shown while new ones are
/// appended, with one block move of n values every n samples; points keep their x between
/// samples and only the newest point's y is computed per sample.
///
/// A stored value v >= 0 is a reading; a negative value -a is a missing second held at level a
/// (the previous reading) and drawn grey. Seconds before the series' first reading have no
/// level to hold: they are stored as 0 and not drawn at all (GetLeadingCount), so that a
/// window that begins without data shows nothing there rather than a stroke from the axis
/// minimum up to the first reading.
class TrendSeries {
public:
    /// Sets the value range of the axis (min < max).
    void SetRange(int min, int max);
    /// Empties the series for a window of n samples (below 1 counts as 1) and lays out the
    /// x of its n + 1 points in area.
    void Reset(int n, const PlotArea& area);
    /// Empties the series, keeping its window length.
    void Clear();
    /// Adds one value (clamped to the range; a value below 35 is held at the previous reading
    /// and marked missing, or stored as 0 before the first reading). True when the window was
    /// already full, so that the oldest shown value left it.
    bool Add(int v, const PlotArea& area);
    /// Recomputes the x of every point and the y of every shown point for a new plot area.
    void Layout(const PlotArea& area);

    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }
    /// Window length n in samples.
    int GetWindowLength() const { return m_n; }
    /// Number of values shown (0 to n + 1).
    int GetShownCount() const { return m_end - m_first; }
    /// Number of shown values, from the oldest, that come before the first reading.
    int GetLeadingCount() const { return m_leading; }
    /// Buffer index of the first shown value.
    int GetFirst() const { return m_first; }
    /// Number of values in the buffer.
    int GetEnd() const { return m_end; }
    /// Shown value k (0 <= k < GetShownCount()).
    int GetValue(int k) const { return m_values[m_first + k]; }
    /// The shown values, oldest first (GetShownCount() of them).
    const int* ShownValues() const { return m_values.data() + m_first; }
    /// The n + 1 points; point k belongs to shown value k.
    const std::vector<ChartPoint>& GetPoints() const { return m_points; }

private:
    int m_min = 0;
    int m_max = 1;
    int m_n = 1;
    int m_first = 0;
    int m_end = 0;
    int m_leading = 0;
    bool m_readingSeen = false;
    std::vector<int> m_values = std::vector<int>(3);
    std::vector<ChartPoint> m_points = std::vector<ChartPoint>(2);
};

} // namespace chart
