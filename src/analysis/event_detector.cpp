/*
 * Splits a one-second series into runs, each a plateau of equal values followed by one rising or
 * falling stretch, and tests each run against the drop and the minimum duration. FindEvents walks
 * the series run by run through Detect, which fills a caller-owned record, and keeps only valid
 * falls. Two function-local static detectors hold the process-wide parameters that the Get and Set
 * functions read and change.
 */
#include "analysis/event_detector.h"

#include <algorithm>
#include <cstdlib>

EventDetector::EventDetector(int drop, int minDuration)
    : m_drop(drop), m_minDuration(std::max(0, minDuration)) {}

void EventDetector::SetParameters(int drop, int minDuration) {
    m_drop = drop;
    m_minDuration = std::max(0, minDuration);
}

EventDetector::Step EventDetector::Detect(const std::vector<std::int32_t>& v, std::size_t pos,
                                          EventRecord& record) const {
    Step step;
    const std::size_t n = v.size();
    const std::int32_t a = v[pos];
    std::size_t s = pos;
    // s moves to the last sample equal to v[pos]; a 0 at pos never forms a plateau longer than one
    // sample.
    while (s + 1 < n && v[s + 1] == a && a != 0)
        ++s;
    // No stretch follows (series end, or a 0 next), so the run is skipped together with every 0
    // after it.
    if (s + 1 >= n || v[s + 1] == 0) {
        std::size_t next = s + 1;
        while (next < n && v[next] == 0)
            ++next;
        step.next = next;
        step.runStart = s;
        return step;
    }

    const auto minDuration = static_cast<std::size_t>(m_minDuration);
    std::size_t e = s + 1;
    if (v[s + 1] > a) {
        while (e + 1 < n && v[e + 1] != 0 && v[e + 1] >= v[e])
            ++e;
    } else {
        // One step up by 1 is tolerated early in a fall, until the value falls again.
        bool risePending = false;
        while (e + 1 < n) {
            const std::int32_t next = v[e + 1];
            const std::int32_t prev = v[e];
            if (next == 0)
                break;
            if (next <= prev) {
                if (next < prev)
                    risePending = false;
            } else if (next == prev + 1 && !risePending && next < v[s] && e + 1 - s < minDuration) {
                risePending = true;
            } else {
                break;
            }
            ++e;
        }
    }
    // The next run starts at e, sharing the stretch's last sample, so a fall's end can become the
    // next plateau; e >= s + 1 > pos keeps the walk moving.
    step.next = e + 1 >= n ? n : e;
    step.runStart = s;

    const std::size_t length = e - s;
    if (length < minDuration || std::abs(static_cast<long long>(a) - v[e]) < m_drop ||
        length > static_cast<std::size_t>(kMaxEventLength))
        return step;

    record.startValue = a;
    record.endValue = v[e];
    record.length = static_cast<std::int32_t>(length);
    record.values.assign(v.begin() + static_cast<std::ptrdiff_t>(s),
                         v.begin() + static_cast<std::ptrdiff_t>(e) + 1);
    // s + minDuration is at most e because length >= minDuration. Example with drop 3 and minimum
    // 2: 97,97,95,94,96 gives s = 1 and e = 3 (96 rises by 2), length 2 and a fall of 3, so the
    // run is valid and keyed 1.
    const bool fallsInTime =
        static_cast<long long>(v[s]) - v[s + minDuration] >= static_cast<long long>(m_drop);
    const bool endsLowest = std::none_of(v.begin() + static_cast<std::ptrdiff_t>(s),
                                         v.begin() + static_cast<std::ptrdiff_t>(e),
                                         [&](std::int32_t x) { return x < v[e]; });
    record.valid = fallsInTime && endsLowest;
    step.isEvent = record.valid;
    return step;
}

EventMap EventDetector::FindEvents(const std::vector<std::int32_t>& series) const {
    EventMap events;
    EventRecord record;
    std::size_t pos = 0;
    while (pos < series.size()) {
        const Step step = Detect(series, pos, record);
        // Rising runs can fill the record too, so requiring the end below the start keeps only
        // falls; isEvent is set only by this call, so a record left from an earlier run is never
        // stored.
        if (step.isEvent && record.endValue < record.startValue)
            events.emplace(static_cast<std::int32_t>(step.runStart), record);
        pos = step.next;
    }
    return events;
}

EventDetector& DesatDetector() {
    static EventDetector detector(kDefaultDesatDrop, kDefaultDesatDuration);
    return detector;
}

EventDetector& PulseDetector() {
    static EventDetector detector(kDefaultPulseChange, kDefaultPulseDuration);
    return detector;
}

void GetDesatParameters(int& drop, int& minDuration) {
    drop = DesatDetector().GetDrop();
    minDuration = DesatDetector().GetMinDuration();
}

void SetDesatParameters(int drop, int minDuration) {
    DesatDetector().SetParameters(drop, minDuration);
}

void GetPulseParameters(int& change, int& minDuration) {
    change = PulseDetector().GetDrop();
    minDuration = PulseDetector().GetMinDuration();
}

void SetPulseParameters(int change, int minDuration) {
    PulseDetector().SetParameters(change, minDuration);
}
