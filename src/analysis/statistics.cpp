/*
 * Computes a sample store's figures from its SpO2 and pulse histograms and from its desaturation
 * and pulse event maps. The histograms map a value to the seconds it was seen. Key 0 holds the
 * seconds with no reading: means and minima skip it, and it is counted apart as artifact time. The
 * loops that stop at the first key at or above a level, and LowestNonZero, rely on the keys coming
 * in ascending order. MakeFigures turns an event count, its seconds and the artifact seconds into
 * the per-hour and percentage columns shared by both kinds of event.
 */
#include "recording/sample_store.h"

namespace {

// Mean of the non-zero keys weighted by their seconds; 0 when there are none.
double WeightedMean(const Histogram& histogram) {
    // Example: {0: 5, 95: 2, 97: 2} gives (190 + 194) / 4 = 96. The 5 seconds at 0 take no part.
    double sum = 0;
    double seconds = 0;
    for (const auto& [value, count] : histogram) {
        if (value == 0)
            continue;
        sum += static_cast<double>(value) * count;
        seconds += count;
    }
    return seconds > 0 ? sum / seconds : 0.0;
}

// The first key that is non-zero and has seconds is the lowest. The result is 0 when there is
// none, and callers read 0 as no reading.
int LowestNonZero(const Histogram& histogram) {
    for (const auto& [value, count] : histogram) {
        if (value != 0 && count > 0)
            return value;
    }
    return 0;
}

// An absent key 0 means no seconds without a reading.
unsigned ZeroSeconds(const Histogram& histogram) {
    const auto it = histogram.find(0);
    return it == histogram.end() ? 0u : static_cast<unsigned>(it->second);
}

// Sums the stored lengths of all events into an unsigned total.
unsigned TotalLength(const EventMap& events) {
    unsigned total = 0;
    for (const auto& entry : events)
        total += static_cast<unsigned>(entry.second.length);
    return total;
}

// Turns a mean of 1 or less into no value. This covers the 0.0 that WeightedMean and
// GetAverageLowSpO2 return when nothing was counted.
std::optional<double> AboveOne(double value) {
    if (value <= 1.0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> CSampleStore::GetAverageSpO2() const {
    return AboveOne(WeightedMean(m_spo2Histogram));
}

std::optional<double> CSampleStore::GetAveragePulse() const {
    return AboveOne(WeightedMean(m_pulseHistogram));
}

// No value when every second is 0, or when the lowest reading is above 99, that is, all valid
// seconds read 100.
std::optional<int> CSampleStore::GetLowestSpO2() const {
    const int lowest = LowestNonZero(m_spo2Histogram);
    if (lowest == 0 || lowest > 99)
        return std::nullopt;
    return lowest;
}

std::optional<int> CSampleStore::GetLowestPulse() const {
    const int lowest = LowestNonZero(m_pulseHistogram);
    if (lowest < 1)
        return std::nullopt;
    return lowest;
}

// Counts the seconds with 1 <= value < level. Example, level 90 with {0: 10, 85: 3, 89: 4, 92:
// 50}: 3 + 4 = 7. The loop breaks at 92.
int CSampleStore::GetSecondsBelowLevel(int level) const {
    int seconds = 0;
    for (const auto& [value, count] : m_spo2Histogram) {
        if (value >= level)
            break;
        if (value >= 1)
            seconds += count;
    }
    return seconds;
}

unsigned CSampleStore::GetDesatEventSeconds() const {
    return TotalLength(m_desatEvents);
}

unsigned CSampleStore::GetPulseEventSeconds() const {
    return TotalLength(m_pulseEvents);
}

int CSampleStore::GetDesatEventsBelowLevel(int level) const {
    int events = 0;
    for (const auto& entry : m_desatEvents) {
        if (entry.second.endValue < level)
            ++events;
    }
    return events;
}

// This is the mean end value of the events whose end value is below level, with no value when none
// is.
std::optional<double> CSampleStore::GetAverageLowSpO2(int level) const {
    double sum = 0;
    int events = 0;
    for (const auto& entry : m_desatEvents) {
        if (entry.second.endValue < level) {
            sum += entry.second.endValue;
            ++events;
        }
    }
    return AboveOne(events > 0 ? sum / events : 0.0);
}

// For each event ending below level, this adds the seconds from its first value below level to the
// event's end. Only values[1..length] are examined. Example: length 20, with values[6] the first
// below level (i = 5), adds 15.
int CSampleStore::GetSecondsInEventsBelowLevel(int level) const {
    int seconds = 0;
    for (const auto& entry : m_desatEvents) {
        const EventRecord& event = entry.second;
        if (event.endValue >= level)
            continue;
        for (std::int32_t i = 0; i < event.length; ++i) {
            if (event.values[static_cast<std::size_t>(i) + 1] < level) {
                seconds += event.length - i;
                break;
            }
        }
    }
    return seconds;
}

unsigned CSampleStore::GetZeroSpO2Seconds() const {
    return ZeroSeconds(m_spo2Histogram);
}

unsigned CSampleStore::GetZeroPulseSeconds() const {
    return ZeroSeconds(m_pulseHistogram);
}

// index counts events per hour over all m_count seconds. adjustedIndex counts them per hour over
// the seconds that have a reading. Example: 30 events, 7200 seconds, 720 of them zero: index 15,
// artifactPct 10, adjustedIndex 30 * 3600 / 6480 ≈ 16.7.
EventFigures CSampleStore::MakeFigures(unsigned events, unsigned eventSeconds,
                                       unsigned zeroSeconds) const {
    EventFigures f;
    f.events = events;
    f.timeInEventsMin = eventSeconds / 60.0;
    if (events > 0)
        f.avgEventDurationS = static_cast<double>(eventSeconds) / events;
    const double n = m_count;
    if (m_count > 0) {
        f.index = events * 3600.0 / n;
        f.artifactPct = zeroSeconds * 100.0 / n;
    }
    // Both columns show no adjusted index when every second lacks SpO2.
    if (GetZeroSpO2Seconds() < m_count && zeroSeconds < m_count)
        f.adjustedIndex = events * 3600.0 / (n - zeroSeconds);
    return f;
}

EventFigures CSampleStore::GetDesatFigures() const {
    return MakeFigures(GetDesatEventCount(), GetDesatEventSeconds(), GetZeroSpO2Seconds());
}

EventFigures CSampleStore::GetPulseFigures() const {
    return MakeFigures(GetPulseEventCount(), GetPulseEventSeconds(), GetZeroPulseSeconds());
}

std::optional<double> CSampleStore::GetTimeBelowLevelPct(int level) const {
    // Level 101 counts every non-zero second, so the result is a share of the valid seconds. A
    // store with none gives no value.
    const int all = GetSecondsBelowLevel(101);
    if (all == 0)
        return std::nullopt;
    return GetSecondsBelowLevel(level) * 100.0 / all;
}

int CSampleStore::GetEventsInBand(int level) const {
    // This counts the events whose end value lies in [level - 5, level). Level 90 counts 85..89.
    return GetDesatEventsBelowLevel(level) - GetDesatEventsBelowLevel(level - 5);
}
