#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// One second of recording as stored on disk: pulse rate then SpO2; 0 means no data.
struct Sample {
    std::uint8_t pulse = 0; ///< bpm, valid 35..254
    std::uint8_t spo2 = 0;  ///< %, valid 35..100
};

/// One detected desaturation or pulse event.
struct EventRecord {
    bool valid = false;               ///< the fall reached the drop within the minimum duration
    std::int32_t startValue = 0;      ///< series value just before the run
    std::int32_t endValue = 0;        ///< last value of the run
    std::vector<std::int32_t> values; ///< length + 1 values: the sample before the run to its end
    std::int32_t length = 0;          ///< one-second steps of the run
};

/// Excluded (artifact) segments: start sample index -> length in samples.
using SegmentMap = std::map<std::int32_t, std::int32_t>;
/// Detected events keyed by the sample index where they start.
using EventMap = std::map<std::int32_t, EventRecord>;
/// Value -> number of seconds with that value.
using Histogram = std::map<std::uint8_t, std::int32_t>;

/// The figures of one event kind as the report's event table shows them; an empty optional is a
/// figure that is not available ("----").
struct EventFigures {
    unsigned events = 0;                     ///< number of events
    double timeInEventsMin = 0;              ///< sum of event lengths, minutes
    std::optional<double> avgEventDurationS; ///< seconds; none without events
    std::optional<double> index;             ///< events per hour; none for an empty store
    std::optional<double> artifactPct;       ///< % of seconds with value 0; none for an empty store
    std::optional<double> adjustedIndex;     ///< events per hour of non-zero seconds
};

/// The samples of one recording with everything derived from them by the analysis.
class CSampleStore {
public:
    /// Samples held after construction: 24 h 16 min 22 s.
    static constexpr std::uint32_t kDefaultCapacity = 87382;
    /// Default desaturation criteria level, % SpO2.
    static constexpr int kDefaultCriteriaLevel = 88;

    /// Results of FeedFrame.
    enum FeedResult : int {
        NotTaken = 0,         ///< malformed frame, data before a header, or the store is full
        SampleAdded = 1,      ///< a data frame was appended
        RecordingEnded = 2,   ///< a header frame while samples are held; nothing changed
        RecordingStarted = 3, ///< a header frame on an empty store; its hour and minute kept
        SizeFrame = 4,        ///< a size frame (first byte 0x80..0x8F); nothing changed
    };

    /// Empty store of kDefaultCapacity samples without a reference time.
    CSampleStore();

    /// Checks and takes one three-byte device frame.
    FeedResult FeedFrame(const std::uint8_t* frame);
    /// Result of the frame check of the last FeedFrame.
    bool IsLastFrameWellFormed() const { return m_lastFrameWellFormed; }

    /// Sets the scratch sample that AppendSample stores.
    void SetCurrentSample(std::uint8_t pulse, std::uint8_t spo2);
    /// Stores the current sample at the end; false (nothing stored) when the store is full.
    bool AppendSample();
    /// Sets the current sample and appends it; false when the store is full.
    bool AppendSample(std::uint8_t pulse, std::uint8_t spo2);

    /// The sample at index, or null at or beyond the count; valid until the next LoadSamples.
    const Sample* GetItem(std::uint32_t index) const;
    /// Samples held.
    std::uint32_t GetCount() const { return m_count; }
    /// Samples the buffer can hold.
    std::uint32_t GetCapacity() const { return m_capacity; }

    /// A pulse value is a reading: 35..254 (0 is no data, 255 and values below 35 no reading).
    static bool IsPulseValue(int pulse) { return pulse > 34 && pulse != 255 && pulse <= 255; }
    /// The range of SpO2 values that are readings (0 is no data, above 100 the device's marks
    /// for an invalid reading).
    static constexpr int kLowestSpO2Reading = 35;
    static constexpr int kHighestSpO2Reading = 100;
    /// An SpO2 value is a reading: 35..100.
    static bool IsSpO2Value(int spo2) {
        return spo2 >= kLowestSpO2Reading && spo2 <= kHighestSpO2Reading;
    }
    /// Pulse of sample index is 35..254.
    bool IsPulseValid(int index) const;
    /// SpO2 of sample index is 35..100.
    bool IsSpO2Valid(int index) const;
    /// Both values of sample index are valid.
    bool IsSampleValid(int index) const;

    /// Empties samples, header state, the reference time, all derived data and excluded
    /// segments; keeps the capacity and the criteria level.
    void Clear();

    /// Outcome of LoadSamples.
    enum class LoadResult {
        Loaded,     ///< samples read and analysed
        Broken,     ///< the file length fits no record layout ("Data file broken.")
        ReadFailed, ///< the file could not be read
    };
    /// Record size (2, 5 or 6 bytes, tried in that order) for which dataBytes hold exactly count
    /// records; 0 when none fits.
    static int RecordSizeFor(long long dataBytes, std::uint32_t count);
    /// Reads count samples of the block after headerSize bytes; the record layout (2, 5 or 6
    /// bytes) is chosen by the file length. Grows the capacity to count when it is larger. On
    /// success runs Analyse; on failure the store is left empty.
    LoadResult LoadSamples(std::FILE* file, long headerSize, std::uint32_t count);
    /// Writes the samples at offset, two bytes each (pulse, SpO2); false for no file, an empty
    /// store or a failed write.
    bool WriteSamples(std::FILE* file, long offset) const;

    /// The moment the recording is measured back from (seconds since 1970): when its header
    /// frame was taken, or when the device session connected; none after construction and
    /// Clear.
    std::optional<std::time_t> GetReferenceTime() const { return m_referenceTime; }
    void SetReferenceTime(std::time_t t) { m_referenceTime = t; }
    /// Start of the recording in local time as "%m/%d/%y %H:%M:%S" whatever the locale. The
    /// estimate is the reference time (now when there is none) minus the count. With a header
    /// whose hour and minute are a time of day, the start is the moment with that hour and
    /// minute (seconds 0) nearest to the estimate, on its day or the day before or after;
    /// otherwise the estimate.
    std::u16string GetStartTimeText() const;
    /// A header frame started the current recording.
    bool HasHeader() const { return m_headerReceived; }
    /// Hour and minute carried by that header frame (0..127 as received).
    int GetHeaderHour() const { return m_headerHour; }
    int GetHeaderMinute() const { return m_headerMinute; }

    /// Excluded segments; never overlapping nor touching.
    const SegmentMap& GetExcludedSegments() const { return m_excluded; }
    /// Replaces the excluded segments, pruned to the count; analyses again when they changed.
    void SetExcludedSegments(const SegmentMap& segments);
    /// Removes start..start+length when it overlaps a segment, adds it otherwise; true when
    /// the segments changed.
    bool EditExcludedSegment(std::int32_t start, std::int32_t length);

    /// Desaturation criteria level, % SpO2.
    int GetCriteriaLevel() const { return m_criteriaLevel; }
    void SetCriteriaLevel(int level) { m_criteriaLevel = level; }

    /// Clears out and fills it with start -> length of every desaturation event; the count.
    std::size_t GetDesatEventLengths(std::map<std::int32_t, std::int32_t>& out) const;
    /// Clears out and fills it with start -> length of every pulse event; the count.
    std::size_t GetPulseEventLengths(std::map<std::int32_t, std::int32_t>& out) const;

    /// Rebuilds series, histograms and events from the samples and the excluded segments.
    void Analyse();

    /// Results of the last Analyse.
    const std::vector<std::int32_t>& GetRawSpO2() const { return m_rawSpO2; }
    const std::vector<std::int32_t>& GetRawPulse() const { return m_rawPulse; }
    const std::vector<std::int32_t>& GetCleanSpO2() const { return m_cleanSpO2; }
    const std::vector<std::int32_t>& GetCleanPulse() const { return m_cleanPulse; }
    const Histogram& GetSpO2Histogram() const { return m_spo2Histogram; }
    const Histogram& GetPulseHistogram() const { return m_pulseHistogram; }
    const EventMap& GetDesatEvents() const { return m_desatEvents; }
    const EventMap& GetPulseEvents() const { return m_pulseEvents; }

    // Summary figures of the last Analyse. An empty optional is a figure that is not available.

    /// Mean of the non-zero SpO2 seconds (basal SpO2); none when 1.0 or lower.
    std::optional<double> GetAverageSpO2() const;
    /// Mean of the non-zero pulse seconds; none when 1.0 or lower.
    std::optional<double> GetAveragePulse() const;
    /// Smallest non-zero SpO2; none when there is none or it is above 99.
    std::optional<int> GetLowestSpO2() const;
    /// Smallest non-zero pulse; none when there is none.
    std::optional<int> GetLowestPulse() const;
    /// Seconds with SpO2 1..level-1.
    int GetSecondsBelowLevel(int level) const;
    /// Number of desaturation / pulse events.
    unsigned GetDesatEventCount() const { return static_cast<unsigned>(m_desatEvents.size()); }
    unsigned GetPulseEventCount() const { return static_cast<unsigned>(m_pulseEvents.size()); }
    /// Sum of the lengths of desaturation / pulse events, seconds.
    unsigned GetDesatEventSeconds() const;
    unsigned GetPulseEventSeconds() const;
    /// Desaturation events whose end value is below level.
    int GetDesatEventsBelowLevel(int level) const;
    /// Mean end value of desaturation events ending below level; none when 1.0 or lower.
    std::optional<double> GetAverageLowSpO2(int level) const;
    /// Seconds of desaturation events spent below level (from the first step below it).
    int GetSecondsInEventsBelowLevel(int level) const;
    /// Seconds whose cleaned SpO2 / pulse is 0 (missing or excluded).
    unsigned GetZeroSpO2Seconds() const;
    unsigned GetZeroPulseSeconds() const;

    /// The event table's desaturation column.
    EventFigures GetDesatFigures() const;
    /// The event table's pulse column.
    EventFigures GetPulseFigures() const;
    /// Share of the seconds below 101 that lie below level, %; none when no second is below
    /// 101.
    std::optional<double> GetTimeBelowLevelPct(int level) const;
    /// Desaturation events whose end value lies in level-5 .. level-1.
    int GetEventsInBand(int level) const;

private:
    EventFigures MakeFigures(unsigned events, unsigned eventSeconds, unsigned zeroSeconds) const;

    std::uint8_t m_currentPulse = 0;
    std::uint8_t m_currentSpO2 = 0;
    bool m_lastFrameWellFormed = false;
    std::optional<std::time_t> m_referenceTime;
    std::vector<Sample> m_buffer;
    std::uint32_t m_capacity = kDefaultCapacity;
    std::uint32_t m_count = 0;
    std::vector<std::int32_t> m_rawSpO2;
    std::vector<std::int32_t> m_rawPulse;
    std::vector<std::int32_t> m_cleanSpO2;
    std::vector<std::int32_t> m_cleanPulse;
    Histogram m_spo2Histogram;
    Histogram m_pulseHistogram;
    EventMap m_desatEvents;
    EventMap m_pulseEvents;
    bool m_headerReceived = false;
    int m_headerHour = 0;
    int m_headerMinute = 0;
    int m_criteriaLevel = kDefaultCriteriaLevel;
    SegmentMap m_excluded;
};
