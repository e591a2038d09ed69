#include "analysis/event_detector.h"
#include "recording/sample_store.h"

#include <algorithm>
#include <array>

namespace {

// Seconds per byte value, in two tables so that runs of equal values do not wait on one
// counter.
using ValueCounts = std::array<std::array<std::int32_t, 256>, 2>;

Histogram MakeHistogram(const ValueCounts& counts) {
    Histogram histogram;
    for (std::size_t value = 0; value < 256; ++value) {
        const std::int32_t seconds = counts[0][value] + counts[1][value];
        if (seconds != 0)
            histogram.emplace_hint(histogram.end(), static_cast<std::uint8_t>(value), seconds);
    }
    return histogram;
}

} // namespace

void CSampleStore::Analyse() {
    // The vectors keep their storage between runs, so that analysing again allocates little.
    m_rawSpO2.clear();
    m_rawPulse.clear();
    m_cleanSpO2.clear();
    m_cleanPulse.clear();
    m_spo2Histogram.clear();
    m_pulseHistogram.clear();
    m_desatEvents.clear();
    m_pulseEvents.clear();
    if (m_count == 0)
        return;

    // One pass builds both raw series and counts their values; the histograms of the cleaned
    // series then only move the excluded seconds to 0.
    m_rawSpO2.resize(m_count);
    m_rawPulse.resize(m_count);
    ValueCounts spo2Counts{}, pulseCounts{};
    const Sample* samples = m_buffer.data();
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint8_t spo2 = samples[i].spo2;
        const std::uint8_t pulse = samples[i].pulse;
        m_rawSpO2[i] = spo2;
        m_rawPulse[i] = pulse;
        ++spo2Counts[i & 1][spo2];
        ++pulseCounts[i & 1][pulse];
    }
    m_cleanSpO2 = m_rawSpO2;
    m_cleanPulse = m_rawPulse;

    const long long count = m_count;
    for (const auto& [start, length] : m_excluded) {
        const long long from = std::clamp<long long>(start, 0, count);
        const long long to =
            std::clamp<long long>(static_cast<long long>(start) + length, from, count);
        // Value by value, so that a second covering of a second (segments given to
        // SetExcludedSegments may overlap) moves nothing again.
        for (long long i = from; i < to; ++i) {
            --spo2Counts[0][static_cast<std::uint8_t>(m_cleanSpO2[i])];
            --pulseCounts[0][static_cast<std::uint8_t>(m_cleanPulse[i])];
            ++spo2Counts[0][0];
            ++pulseCounts[0][0];
            m_cleanSpO2[i] = 0;
            m_cleanPulse[i] = 0;
        }
    }

    m_spo2Histogram = MakeHistogram(spo2Counts);
    m_pulseHistogram = MakeHistogram(pulseCounts);
    m_desatEvents = DesatDetector().FindEvents(m_cleanSpO2);
    m_pulseEvents = PulseDetector().FindEvents(m_cleanPulse);
}
