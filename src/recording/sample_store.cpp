/*
 * Holds one recording's per-second pulse and SpO2 samples in a buffer of fixed capacity. The
 * buffer is filled frame by frame from a device through FeedFrame, or in bulk from a file through
 * LoadSamples, and WriteSamples writes it back. Data frames are taken only after a header frame,
 * which also sets the reference time and the hour and minute that GetStartTimeText uses to place
 * the start. Excluded segments are kept sorted, apart and cut to the sample count, and any change
 * to them runs Analyse again, as a successful load does. Clear empties samples and derived data
 * but keeps the capacity and criteria level.
 */
#include "recording/sample_store.h"

#include "text/utf16.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <sys/types.h>

namespace {

// First bytes of the frame kinds; the low bit of a data frame's first byte carries bit 7 of the
// pulse.
constexpr std::uint8_t kHeaderFrame = 0xF2;
constexpr std::uint8_t kDataFrame0 = 0xF0;
constexpr std::uint8_t kDataFrame1 = 0xF1;

// Size frames have 8 as their high nibble, so first bytes 0x80..0x8F.
bool IsSizeFrameByte(std::uint8_t b) {
    return (b & 0xF0) == 0x80;
}

// Reads three bytes at f, so the caller must pass at least that many. Example: {0xF1, 0x9E, 0x60}
// passes, because the second byte has its top bit set and the third has it clear.
bool IsFrameWellFormed(const std::uint8_t* f) {
    const std::uint8_t b0 = f[0];
    if (b0 != kDataFrame0 && b0 != kDataFrame1 && b0 != kHeaderFrame && !IsSizeFrameByte(b0))
        return false;
    return (f[1] & 0x80) != 0 && (f[2] & 0x80) == 0;
}

} // namespace

CSampleStore::CSampleStore() : m_buffer(kDefaultCapacity) {}

CSampleStore::FeedResult CSampleStore::FeedFrame(const std::uint8_t* frame) {
    // Set before any other check, so IsLastFrameWellFormed reflects every call, including those
    // that then return NotTaken.
    m_lastFrameWellFormed = IsFrameWellFormed(frame);
    if (!m_lastFrameWellFormed)
        return NotTaken;
    if (frame[0] == kHeaderFrame) {
        // A header while samples are held changes nothing, so Clear must run before the next
        // recording can start.
        if (m_count > 0)
            return RecordingEnded;
        m_headerReceived = true;
        m_referenceTime = std::time(nullptr);
        // The marker bit is masked from the hour; the minute's top bit is already clear. Neither
        // is range-checked here, so values run 0..127.
        m_headerHour = frame[1] & 0x7F;
        m_headerMinute = frame[2];
        return RecordingStarted;
    }
    if (IsSizeFrameByte(frame[0]))
        return SizeFrame;
    // A full store refuses further samples so that what it holds stays intact.
    if (!m_headerReceived || m_count >= m_capacity)
        return NotTaken;
    // The lowest bit of the first byte becomes bit 7 of the pulse.
    m_currentPulse = static_cast<std::uint8_t>((frame[0] << 7) | (frame[1] & 0x7F));
    // Example: for {0xF1, 0x9E, 0x60}, the pulse byte keeps 0x9E = 158 after truncation, and SpO2
    // is 0x60 = 96.
    m_currentSpO2 = static_cast<std::uint8_t>(frame[2] & 0x7F);
    // Capacity was checked just above, so this append always succeeds; nothing here reruns
    // Analyse.
    AppendSample();
    return SampleAdded;
}

void CSampleStore::SetCurrentSample(std::uint8_t pulse, std::uint8_t spo2) {
    m_currentPulse = pulse;
    m_currentSpO2 = spo2;
}

// Relies on m_buffer holding at least m_capacity entries, which the constructor and LoadSamples
// keep true.
bool CSampleStore::AppendSample() {
    if (m_count >= m_capacity)
        return false;
    m_buffer[m_count].pulse = m_currentPulse;
    m_buffer[m_count].spo2 = m_currentSpO2;
    ++m_count;
    return true;
}

bool CSampleStore::AppendSample(std::uint8_t pulse, std::uint8_t spo2) {
    SetCurrentSample(pulse, spo2);
    return AppendSample();
}

const Sample* CSampleStore::GetItem(std::uint32_t index) const {
    if (index >= m_capacity || index >= m_count)
        return nullptr;
    return &m_buffer[index];
}

bool CSampleStore::IsPulseValid(int index) const {
    // A negative index is refused before it is converted to an unsigned index.
    const Sample* s = index < 0 ? nullptr : GetItem(static_cast<std::uint32_t>(index));
    return s && IsPulseValue(s->pulse);
}

bool CSampleStore::IsSpO2Valid(int index) const {
    const Sample* s = index < 0 ? nullptr : GetItem(static_cast<std::uint32_t>(index));
    return s && IsSpO2Value(s->spo2);
}

bool CSampleStore::IsSampleValid(int index) const {
    return IsPulseValid(index) && IsSpO2Valid(index);
}

void CSampleStore::Clear() {
    m_count = 0;
    m_headerReceived = false;
    // Without a reference time, GetStartTimeText measures back from the current time.
    m_referenceTime.reset();
    m_desatEvents.clear();
    m_pulseEvents.clear();
    m_rawSpO2.clear();
    m_rawPulse.clear();
    // The cleaned series go too, so that no reader sees the previous recording's values.
    m_cleanSpO2.clear();
    m_cleanPulse.clear();
    m_spo2Histogram.clear();
    m_pulseHistogram.clear();
    m_excluded.clear();
}

// The first size that fits wins. Example: count 100 with 500 bytes gives 5. With count 0, zero
// bytes gives 2 and any other length gives 0.
int CSampleStore::RecordSizeFor(long long dataBytes, std::uint32_t count) {
    const long long n = count;
    for (int size : {2, 5, 6}) {
        if (dataBytes == size * n)
            return size;
    }
    return 0;
}

CSampleStore::LoadResult CSampleStore::LoadSamples(std::FILE* file, long headerSize,
                                                   std::uint32_t count) {
    // Reset first, so every early return leaves the store empty.
    m_count = 0;
    if (!file || headerSize < 0 || fseeko(file, 0, SEEK_END) != 0)
        return LoadResult::ReadFailed;
    // The length includes the header, which is subtracted to give the data bytes.
    const off_t length = ftello(file);
    if (length < 0)
        return LoadResult::ReadFailed;
    const int recordSize = RecordSizeFor(static_cast<long long>(length) - headerSize, count);
    if (recordSize == 0)
        return LoadResult::Broken;
    // Pulse and SpO2 are the last two bytes of each record.
    const int pulseAt = recordSize - 2;

    // Growing replaces the buffer with zeroed samples, which invalidates pointers from GetItem. If
    // allocation fails, the capacity stays as it was.
    if (count > m_capacity) {
        try {
            std::vector<Sample> grown(count);
            m_buffer.swap(grown);
        } catch (const std::bad_alloc&) {
            return LoadResult::ReadFailed;
        }
        m_capacity = count;
    }
    // Seeks back to the data after the end was used to measure the length.
    if (fseeko(file, headerSize, SEEK_SET) != 0)
        return LoadResult::ReadFailed;

    // Two-byte records are laid out as the samples are: read straight into the buffer.
    static_assert(sizeof(Sample) == 2, "a sample is its two bytes");
    if (recordSize == 2) {
        if (std::fread(m_buffer.data(), 2, count, file) != count)
            return LoadResult::ReadFailed;
        m_count = count;
        Analyse();
        return LoadResult::Loaded;
    }
    // Wider records are read in chunks of 16384 records, which bounds the scratch buffer, for
    // example to 98304 bytes for 6-byte records.
    constexpr std::uint32_t kRecordsPerChunk = 16384;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kRecordsPerChunk) * recordSize);
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t records = std::min(kRecordsPerChunk, count - done);
        const std::size_t bytes = static_cast<std::size_t>(records) * recordSize;
        if (std::fread(chunk.data(), 1, bytes, file) != bytes)
            return LoadResult::ReadFailed;
        for (std::uint32_t r = 0; r < records; ++r) {
            const std::uint8_t* rec = &chunk[static_cast<std::size_t>(r) * recordSize];
            m_buffer[done + r].pulse = rec[pulseAt];
            m_buffer[done + r].spo2 = rec[pulseAt + 1];
        }
        done += records;
    }
    // The count is set only after every chunk has been read, so a short read leaves the store
    // empty.
    m_count = count;
    Analyse();
    return LoadResult::Loaded;
}

// Always writes two-byte records, so a file loaded with 5- or 6-byte records is written back in
// the two-byte layout.
bool CSampleStore::WriteSamples(std::FILE* file, long offset) const {
    if (!file || m_count == 0 || offset < 0)
        return false;
    if (fseeko(file, offset, SEEK_SET) != 0)
        return false;
    constexpr std::uint32_t kSamplesPerChunk = 16384;
    std::vector<std::uint8_t> chunk(2 * kSamplesPerChunk);
    for (std::uint32_t done = 0; done < m_count;) {
        const std::uint32_t n = std::min(kSamplesPerChunk, m_count - done);
        for (std::uint32_t i = 0; i < n; ++i) {
            chunk[2 * i] = m_buffer[done + i].pulse;
            chunk[2 * i + 1] = m_buffer[done + i].spo2;
        }
        if (std::fwrite(chunk.data(), 1, 2 * n, file) != 2 * n)
            return false;
        done += n;
    }
    return true;
}

std::u16string CSampleStore::GetStartTimeText() const {
    const std::time_t reference = m_referenceTime ? *m_referenceTime : std::time(nullptr);
    // One sample is one second. Example: a reference of 12:00:30 with 3600 samples gives an
    // estimate of 11:00:30.
    const std::time_t estimate =
        reference - static_cast<std::time_t>(std::min(m_count, m_capacity));
    std::tm tm{};
    localtime_r(&estimate, &tm);
    // An hour or minute out of range is no time of day: the estimate stands.
    if (m_headerReceived && m_headerHour <= 23 && m_headerMinute <= 59) {
        // The header's time of day on the estimate's day, the day before or the day after,
        // whichever lies nearest; that is within 12 hours (a day that is cut short or
        // lengthened by a clock change leaves it within 13).
        std::tm best{};
        long long bestDistance = -1;
        // Example: for an estimate of 00:10 and a header of 23:55, the previous day's 23:55 (15
        // minutes away) beats the same day's (23 h 45 min away).
        for (const int day : {-1, 0, 1}) {
            std::tm candidate = tm;
            candidate.tm_mday += day;
            candidate.tm_hour = m_headerHour;
            candidate.tm_min = m_headerMinute;
            candidate.tm_sec = 0;
            // -1 lets mktime decide whether daylight saving applies.
            candidate.tm_isdst = -1;
            // mktime works on a copy and normalises a day past the month end, such as the 32nd,
            // into the next month.
            std::tm normalised = candidate;
            const std::time_t t = std::mktime(&normalised);
            if (t == static_cast<std::time_t>(-1))
                continue;
            // Candidates come in the order -1, 0, 1, and only a strictly smaller distance replaces
            // the best, so a tie keeps the earlier day.
            const long long distance = std::llabs(static_cast<long long>(t) - estimate);
            // On a tie the earlier moment wins: a recording starts before it is downloaded.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                // The calendar day comes from mktime; the time of day stays the header's even
                // when a clock change skips it.
                best = normalised;
                best.tm_hour = m_headerHour;
                best.tm_min = m_headerMinute;
                best.tm_sec = 0;
            }
        }
        // If mktime failed for all three days, the estimate stands.
        if (bestDistance >= 0)
            tm = best;
    }
    char buffer[64];
    // The double modulo keeps the two-digit year within 0..99 even for years before 1900. Example:
    // tm_year 124 gives 24.
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                  ((tm.tm_year % 100) + 100) % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text::FromUtf8(buffer);
}

void CSampleStore::SetExcludedSegments(const SegmentMap& segments) {
    // The copy lets the code detect a change that remains once pruning is done.
    const SegmentMap before = m_excluded;
    if (segments == m_excluded)
        return;
    m_excluded = segments;
    const long long count = m_count;
    for (auto it = m_excluded.begin(); it != m_excluded.end();) {
        const long long start = it->first;
        const long long end = start + it->second;
        // Drops segments that start before 0, have length below 1, or start at or after the count;
        // with no samples, every segment is dropped.
        if (start < 0 || it->second < 1 || start >= count) {
            it = m_excluded.erase(it);
            continue;
        }
        // Every segment is cut at the end of the samples, even if the given map overlaps.
        if (end > count)
            it->second = static_cast<std::int32_t>(count - start);
        ++it;
    }
    if (m_excluded != before)
        Analyse();
}

// Ranges are half-open. Example: start 100 with length 20 covers samples 100..119.
bool CSampleStore::EditExcludedSegment(std::int32_t start, std::int32_t length) {
    if (start < 0 || length < 1)
        return false;
    // Clamped so that start plus length cannot overflow int32.
    length = std::min(length, std::numeric_limits<std::int32_t>::max() - start);
    const long long first = start;
    const long long last = first + length; // one past the range
    bool overlaps = false;
    for (const auto& [s, n] : m_excluded) {
        const long long segEnd = static_cast<long long>(s) + n;
        // A segment that only touches the range, ending where it starts, does not count as
        // overlapping.
        if ((s >= first && s < last) || (segEnd > first && segEnd <= last) ||
            (first >= s && first < segEnd) || (last > s && last <= segEnd)) {
            overlaps = true;
            break;
        }
    }

    SegmentMap edited = m_excluded;
    bool changed = false;
    // The range is always added first, either as a new key or by lengthening the segment at the
    // same start.
    auto found = edited.find(start);
    if (found == edited.end()) {
        edited.emplace(start, length);
        changed = true;
    } else if (found->second < length) {
        found->second = length;
        changed = true;
    }
    if (changed) {
        bool merged = true;
        // Merges segments that overlap or touch, and rescans from the beginning after each merge.
        // Example: {10:5, 15:3} becomes {10:8}.
        while (merged) {
            merged = false;
            for (auto it = edited.begin(); it != edited.end(); ++it) {
                auto next = std::next(it);
                if (next == edited.end())
                    break;
                const long long end = static_cast<long long>(it->first) + it->second;
                if (end >= next->first) {
                    const long long nextEnd = static_cast<long long>(next->first) + next->second;
                    if (nextEnd > end)
                        it->second = static_cast<std::int32_t>(nextEnd - it->first);
                    edited.erase(next);
                    merged = true;
                    break;
                }
            }
        }
    }
    // After merging, one segment contains the whole range; the range is cut out of it and the
    // pieces on either side are kept. Example: segment 10..29 with range 15..19 leaves {10:5,
    // 20:10}.
    if (overlaps) {
        for (auto it = edited.begin(); it != edited.end(); ++it) {
            const long long s = it->first;
            const long long end = s + it->second;
            if (s <= first && end >= last) {
                edited.erase(it);
                if (first - s >= 1)
                    edited.emplace(static_cast<std::int32_t>(s),
                                   static_cast<std::int32_t>(first - s));
                if (end - last >= 1)
                    edited.emplace(static_cast<std::int32_t>(last),
                                   static_cast<std::int32_t>(end - last));
                break;
            }
        }
    }
    // The comparison is made after SetExcludedSegments prunes, so a range lying wholly past the
    // count reports no change.
    const SegmentMap before = m_excluded;
    SetExcludedSegments(edited);
    return m_excluded != before;
}

namespace {
// Events are keyed by start, so out holds exactly one entry per event.
std::size_t CopyLengths(const EventMap& events, std::map<std::int32_t, std::int32_t>& out) {
    out.clear();
    for (const auto& [start, record] : events)
        out.emplace(start, record.length);
    return out.size();
}
} // namespace

std::size_t CSampleStore::GetDesatEventLengths(std::map<std::int32_t, std::int32_t>& out) const {
    return CopyLengths(m_desatEvents, out);
}

std::size_t CSampleStore::GetPulseEventLengths(std::map<std::int32_t, std::int32_t>& out) const {
    return CopyLengths(m_pulseEvents, out);
}
