#include "analysis/event_detector.h"
#include "recording/sample_store.h"

#include <algorithm>
#include <array>

namespace {

Histogram MakeHistogram(const std::vector<std::int32_t>& series) {
    std::array<std::int32_t, 256> counts{};
    for (std::int32_t v : series)
        ++counts[static_cast<std::uint8_t>(v)];
    Histogram histogram;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        if (counts[value] != 0)
            histogram.emplace_hint(histogram.end(), static_cast<std::uint8_t>(value),
                                   counts[value]);
    }
    return histogram;
}

} // namespace

void CSampleStore::Analyse() {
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

    std::vector<std::int32_t> spo2(m_count);
    std::vector<std::int32_t> pulse(m_count);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        spo2[i] = m_buffer[i].spo2;
        pulse[i] = m_buffer[i].pulse;
    }
    m_rawSpO2 = spo2;
    m_rawPulse = pulse;

    const long long count = m_count;
    for (const auto& [start, length] : m_excluded) {
        const long long from = std::clamp<long long>(start, 0, count);
        const long long to =
            std::clamp<long long>(static_cast<long long>(start) + length, from, count);
        std::fill(spo2.begin() + from, spo2.begin() + to, 0);
        std::fill(pulse.begin() + from, pulse.begin() + to, 0);
    }

    m_spo2Histogram = MakeHistogram(spo2);
    m_pulseHistogram = MakeHistogram(pulse);
    m_desatEvents = DesatDetector().FindEvents(spo2);
    m_pulseEvents = PulseDetector().FindEvents(pulse);
    m_cleanSpO2 = std::move(spo2);
    m_cleanPulse = std::move(pulse);
}
