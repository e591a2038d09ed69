/*
 * Tests whether a sample range touches a marked segment, and turns a drag between two indices into
 * a start-and-length range.
 */
#include "frame/drag_selection.h"

namespace frame {

bool RangeOverlapsSegments(const std::map<std::int32_t, std::int32_t>& segments, std::int32_t start,
                           std::int32_t length) {
    const long long first = start;
    const long long last = first + length;
    for (const auto& [s, n] : segments) {
        const long long end = static_cast<long long>(s) + n;
        // Overlap of the half-open spans [s, end) and [first, last): an endpoint of one lies
        // inside the other; long long keeps the sums from overflowing.
        if ((s >= first && s < last) || (end > first && end <= last) ||
            (first >= s && first < end) || (last > s && last <= end))
            return true;
    }
    return false;
}

bool DragSelection::MoveTo(int index) {
    if (!Active())
        return false;
    m_end = index;
    return Spans();
}

std::optional<DragSelection::Range> DragSelection::Finish(int index) {
    std::optional<Range> range;
    // A drag that never moved, or that ends at a negative index, yields no range; the selection is
    // reset either way.
    if (m_start >= 0 && m_start != m_end && index >= 0) {
        const int low = index < m_start ? index : m_start;
        const int high = index < m_start ? m_start : index;
        if (high > low)
            range = Range{low, high - low};
    }
    Reset();
    return range;
}

} // namespace frame
