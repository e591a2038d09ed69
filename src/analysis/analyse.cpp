#include "analysis/event_detector.h"
#include "recording/sample_store.h"

#include <algorithm>
#include <array>

namespace {

Histogram MakeHistogram(const std::vector<std::int32_t>& series) {
    // Four tables, so that runs of equal values do not wait on one counter.
    std::array<std::array<std::int32_t, 256>, 4> counts{};
    const std::size_t n = series.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[0][static_cast<std::uint8_t>(series[i])];
        ++counts[1][static_cast<std::uint8_t>(series[i + 1])];
        ++counts[2][static_cast<std::uint8_t>(series[i + 2])];
        ++counts[3][static_cast<std::uint8_t>(series[i + 3])];
    }
    for (; i < n; ++i)
        ++counts[0][static_cast<std::uint8_t>(series[i])];
    Histogram histogram;
    for (std::size_t value = 0; value < 256; ++value) {
        const std::int32_t seconds =
            counts[0][value] + counts[1][value] + counts[2][value] + counts[3][value];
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

    m_rawSpO2.resize(m_count);
    m_rawPulse.resize(m_count);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        m_rawSpO2[i] = m_buffer[i].spo2;
        m_rawPulse[i] = m_buffer[i].pulse;
    }
    m_cleanSpO2 = m_rawSpO2;
    m_cleanPulse = m_rawPulse;

    const long long count = m_count;
    for (const auto& [start, length] : m_excluded) {
        const long long from = std::clamp<long long>(start, 0, count);
        const long long to =
            std::clamp<long long>(static_cast<long long>(start) + length, from, count);
        std::fill(m_cleanSpO2.begin() + from, m_cleanSpO2.begin() + to, 0);
        std::fill(m_cleanPulse.begin() + from, m_cleanPulse.begin() + to, 0);
    }

    m_spo2Histogram = MakeHistogram(m_cleanSpO2);
    m_pulseHistogram = MakeHistogram(m_cleanPulse);
    m_desatEvents = DesatDetector().FindEvents(m_cleanSpO2);
    m_pulseEvents = PulseDetector().FindEvents(m_cleanPulse);
}
