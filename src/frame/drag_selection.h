#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace frame {

/// Whether the range start .. start + length touches an excluded segment (start -> length) the
/// way the store's editing rule sees it: a drag over such a range removes it, any other adds it.
bool RangeOverlapsSegments(const std::map<std::int32_t, std::int32_t>& segments, std::int32_t start,
                           std::int32_t length);

/// A range of samples marked by dragging with the left button across the trend chart.
class DragSelection {
public:
    /// An excluded-segment edit: the lower index and the number of samples.
    struct Range {
        std::int32_t start;
        std::int32_t length;
    };

    /// The button went down over sample index.
    void Begin(int index) { m_start = m_end = index; }
    /// The pointer moved over sample index while the button is held; true when the selection
    /// now spans two different samples (its rectangle is shown).
    bool MoveTo(int index);
    /// The button went up over sample index: the ordered range when the selection spans at
    /// least one sample; the selection is reset in every case.
    std::optional<Range> Finish(int index);
    /// Forgets the selection.
    void Reset() { m_start = m_end = -1; }

    /// Sample indices of the two ends; -1 = none.
    int Start() const { return m_start; }
    int End() const { return m_end; }
    /// A drag is under way.
    bool Active() const { return m_start >= 0; }
    /// Start and end both valid and different.
    bool Spans() const { return m_start >= 0 && m_end >= 0 && m_start != m_end; }

private:
    int m_start = -1;
    int m_end = -1;
};

} // namespace frame
