#pragma once

#include "recording/sample_store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// Finds falls of a one-second series (SpO2 or pulse) that qualify as events: a plateau, then a
/// fall of at least the drop within the minimum duration, ending at its lowest value.
class EventDetector {
public:
    /// A run longer than this many one-second steps is not an event.
    static constexpr int kMaxEventLength = 180;

    /// drop in series units; minDuration in seconds (samples), negative taken as 0.
    EventDetector(int drop, int minDuration);

    int GetDrop() const { return m_drop; }
    int GetMinDuration() const { return m_minDuration; }
    /// Sets both parameters; a negative minimum duration is taken as 0.
    void SetParameters(int drop, int minDuration);

    /// What one look at a run found.
    struct Step {
        std::size_t next = 0;     ///< where the next run starts; always after the position given
        std::size_t runStart = 0; ///< index of the last plateau sample (the event's key)
        bool isEvent = false;     ///< the run is a valid event; the record was filled
    };
    /// Examines the run starting at pos (< series.size()); fills record for every run that
    /// passes the length and drop tests (its valid flag tells whether it is an event).
    Step Detect(const std::vector<std::int32_t>& series, std::size_t pos,
                EventRecord& record) const;

    /// Every event of series, keyed by the index of the last plateau sample.
    EventMap FindEvents(const std::vector<std::int32_t>& series) const;

private:
    int m_drop;
    int m_minDuration;
};

/// Default desaturation drop (% SpO2) and minimum duration (seconds).
constexpr int kDefaultDesatDrop = 4;
constexpr int kDefaultDesatDuration = 10;
/// Default pulse change (bpm) and minimum duration (seconds).
constexpr int kDefaultPulseChange = 6;
constexpr int kDefaultPulseDuration = 8;

/// The process-wide desaturation detector, shared by every store (GUI thread only).
EventDetector& DesatDetector();
/// The process-wide pulse detector, shared by every store (GUI thread only).
EventDetector& PulseDetector();

/// Process-wide desaturation parameters.
void GetDesatParameters(int& drop, int& minDuration);
void SetDesatParameters(int drop, int minDuration);
/// Process-wide pulse parameters.
void GetPulseParameters(int& change, int& minDuration);
void SetPulseParameters(int change, int minDuration);
