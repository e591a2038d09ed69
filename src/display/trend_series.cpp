/*
 * Keeps a sliding window of n + 1 values per series and their pixel points: Reset sizes the
 * buffers and lays out x, Add appends one second and computes only the newest y, and Layout
 * recomputes all points for a new plot area.
 */
#include "display/trend_series.h"

#include <algorithm>
#include <cstdlib>

namespace chart {

void TrendSeries::SetRange(int min, int max) {
    m_min = min;
    m_max = max;
}

void TrendSeries::Reset(int n, const PlotArea& area) {
    m_n = std::max(1, n);
    m_values.assign(2 * static_cast<size_t>(m_n) + 1, 0);
    m_points.assign(static_cast<size_t>(m_n) + 1, ChartPoint{});
    Clear();
    Layout(area);
}

void TrendSeries::Clear() {
    m_end = 0;
    m_first = 0;
    m_leading = 0;
    m_readingSeen = false;
}

bool TrendSeries::Add(int v, const PlotArea& area) {
    // Before the first reading there is no level to hold a missing second at.
    const bool beforeFirstReading = !m_readingSeen && v < kLowestReading;
    if (v > m_max)
        v = m_max;
    else if (v < m_min && v >= kLowestReading)
        v = m_min;
    const bool wasFull = m_end - m_first == m_n + 1;
    // A full buffer moves its newest n values to the front; e.g. n = 3: indices 4..6 go to 0..2
    // and m_end becomes 3, leaving room for n + 1 more.
    if (m_end == 2 * m_n + 1) {
        std::copy(m_values.begin() + m_n + 1, m_values.end(), m_values.begin());
        m_end = m_n;
    }
    if (beforeFirstReading)
        v = 0;
    else if (v < kLowestReading)
        v = -std::abs(m_values[m_end - 1]);
    m_values[m_end++] = v;
    if (wasFull) {
        // Keeps exactly n + 1 values shown; the points' x stay fixed, so their y shift one point
        // to the left.
        m_first = m_end - m_n - 1;
        for (int k = 0; k < m_n; ++k)
            m_points[k].y = m_points[k + 1].y;
        if (m_leading > 0)
            --m_leading; // the oldest shown value left
    } else {
        m_first = 0;
    }
    if (beforeFirstReading)
        ++m_leading;
    else
        m_readingSeen = true;
    m_points[m_end - m_first - 1].y = ValueY(area, v, m_min, m_max);
    return wasFull;
}

void TrendSeries::Layout(const PlotArea& area) {
    for (int k = 0; k <= m_n; ++k)
        m_points[k].x = PointX(area, k, m_n);
    for (int i = m_first; i < m_end; ++i)
        m_points[i - m_first].y = ValueY(area, m_values[i], m_min, m_max);
}

} // namespace chart
