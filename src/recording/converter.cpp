/*
 * Converts a memory card's trend recordings into day files. ConvertDirectory reads the last
 * recording number from the first four bytes of Patient.spo2 and walks back over the stored
 * recording numbers around the 1..9999 cycle. For each NNTrend.spo2 that exists, it decodes that
 * recording's patient record and calls ConvertTrendFile. ConvertTrendFile reads the whole ring,
 * takes the start clock and the sample count from its header, and writes one file for each
 * kSamplesPerFile samples through WriteFileSafely. Each of those files is a RecordingHeader
 * followed by pulse and SpO2 byte pairs. StartTime::Plus normalises dates with day-count
 * arithmetic, so out-of-range clock fields still give real calendar times.
 */
#include "recording/converter.h"

#include "platform/input_file.h"
#include "platform/safe_write.h"
#include "recording/recording_header.h"
#include "text/utf16.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace convert {

namespace {

// Byte offset of the little-endian int32 sample count in a trend file's header.
constexpr std::size_t kTrendCountOffset = 16;
// Size of each ring record; only bytes 0 and 2 are copied out.
constexpr std::size_t kRecordSize = 4;
// Offset in the encoded RecordingHeader where the patient's raw name bytes are written.
constexpr std::size_t kHeaderNameOffset = 72;
// Recording numbers run 1..9999 and then wrap back to 1.
constexpr int kLastRecordingNumber = 9999;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian regardless of host byte order: bytes 10 27 00 00 (hex) give 0x2710 = 10000.
std::int32_t GetInt32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

int GetUint16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Counting the year from March puts the leap day last. For 1970-01-01, y=1969, era=4, yoe=369,
    // doy=306 and doe=135080, so 584388+135080-719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years, so year -1 falls in era -1, not era 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    // Moves the epoch to 0000-03-01, the inverse of the final offset in DaysFromCivil.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Rounds toward negative infinity: FloorDiv(-1, 12) is -1, where -1/12 is 0; Plus needs this for
// negative month indexes and totals.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

TrendResult Failed(std::string error) {
    TrendResult result;
    result.error = std::move(error);
    return result;
}

std::string Describe(const std::filesystem::path& path, const std::error_code& error) {
    return path.string() + ": " + error.message();
}

// Removes what interrupted runs left beside the day files of one recording: this program's
// temporary files, and the fixed-name ".part" files of earlier versions (a link there is
// removed, never followed).
void RemoveLeftovers(const std::filesystem::path& pattern) {
    // kMaxDays is the most day files that one full ring can produce, so every possible leftover
    // name is checked.
    constexpr int kMaxDays = kRingRecords / kSamplesPerFile;
    for (int day = 0; day < kMaxDays; ++day) {
        const auto out = DayFileName(pattern, day);
        platform::RemoveLeftoverTemporaries(out);
        auto part = out;
        part += ".part";
        std::error_code ec;
        // symlink_status examines the link itself, so removal never touches a link's target.
        const auto status = std::filesystem::symlink_status(part, ec);
        if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))
            std::filesystem::remove(part, ec);
    }
}

} // namespace

// Reads at fixed offsets up to byte 28 plus the name size, so bytes must hold at least that many;
// the name is copied raw.
PatientRecord PatientRecord::Decode(const std::uint8_t* bytes) {
    PatientRecord r;
    r.age = GetInt32(bytes + 8);
    r.sex = GetInt32(bytes + 12);
    r.weight = GetInt32(bytes + 16);
    r.height = GetInt32(bytes + 20);
    std::copy(bytes + 28, bytes + 28 + r.name.size(), r.name.begin());
    return r;
}

StartTime StartTime::Plus(std::int64_t seconds) const {
    // Carry months into years first, then let days and seconds run on the plain calendar.
    const std::int64_t monthIndex = static_cast<std::int64_t>(year) * 12 + (month - 1);
    const std::int64_t y = FloorDiv(monthIndex, 12);
    const int m = static_cast<int>(monthIndex - y * 12) + 1;
    const std::int64_t total = (DaysFromCivil(y, m, 1) + (day - 1)) * 86400 +
                               static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second +
                               seconds;
    const std::int64_t days = FloorDiv(total, 86400);
    // Because FloorDiv rounds down, rest stays in 0..86399 even when total is negative.
    const std::int64_t rest = total - days * 86400;
    StartTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

std::u16string StartTime::Text() const {
    // Keeps the two-digit year non-negative: year -1 gives 99.
    const int shortYear = (year % 100 + 100) % 100;
    return text::Format("%02d/%02d/%02d %02d:%02d:%02d", month, day, shortYear, hour, minute,
                        second);
}

// Drops the last five characters of pattern and appends a two-digit day plus ".spoR".
// "05Trend.spoR" with day 3 gives "05Trend03.spoR"; day 100 and above uses three digits.
std::filesystem::path DayFileName(const std::filesystem::path& pattern, int day) {
    std::string name = pattern.string();
    name.resize(name.size() >= 5 ? name.size() - 5 : 0);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02d.spoR", day);
    return name + suffix;
}

TrendResult ConvertTrendFile(const std::filesystem::path& source, const PatientRecord& patient,
                             const std::filesystem::path& pattern, bool overwrite) {
    // The whole ring fits in memory (1.4 MB), so the file is read in one go.
    const std::size_t maxBytes = kTrendHeaderSize + kRecordSize * kRingRecords;
    std::error_code ec;
    std::unique_ptr<std::FILE, FileCloser> in(platform::OpenRegularFile(source, "rb", ec));
    if (!in)
        return Failed(Describe(source, ec));
    // The buffer holds exactly one full ring; bytes beyond it are never read, and a shorter file
    // shrinks data to the count actually read.
    std::vector<std::uint8_t> data(maxBytes);
    data.resize(std::fread(data.data(), 1, data.size(), in.get()));
    if (std::ferror(in.get()))
        return Failed(Describe(source, std::make_error_code(std::errc::io_error)));
    in.reset();
    if (data.size() < kTrendHeaderSize)
        return Failed(source.string() + ": shorter than a trend file's header");
    // A partial final record is left out of recordsInFile.
    const std::int64_t recordsInFile =
        static_cast<std::int64_t>((data.size() - kTrendHeaderSize) / kRecordSize);

    RecordingHeader header;
    header.age = patient.age;
    header.sex = patient.sex;
    header.weight = patient.weight;
    header.height = patient.height;

    // The device's clock fields may be out of range; day 0 is put into calendar order like the
    // days after it.
    StartTime start = StartTime{GetUint16(&data[0]), GetUint16(&data[2]),  GetUint16(&data[6]),
                                GetUint16(&data[8]), GetUint16(&data[10]), GetUint16(&data[12])}
                          .Plus(0);
    // A negative count is treated as an empty recording.
    std::int64_t count = std::max<std::int32_t>(GetInt32(&data[kTrendCountOffset]), 0);
    std::int64_t skipped = 0;
    // The ring overwrote its oldest samples, which are seconds. With a count of kRingRecords+10,
    // start moves 10 s later and reading begins at position 10, the oldest surviving record.
    if (count > kRingRecords) {
        start = start.Plus(count - kRingRecords);
        skipped = count % kRingRecords;
        count = kRingRecords;
    }

    RemoveLeftovers(pattern);
    TrendResult result;
    int daysKept = 0;
    // Each pass writes one day file, and start advances by that file's kSamplesPerFile seconds.
    for (std::int64_t o = 0; o < count; o += kSamplesPerFile, start = start.Plus(kSamplesPerFile)) {
        const auto out = DayFileName(pattern, static_cast<int>(o / kSamplesPerFile));
        // Without overwrite, an existing file or link for this day is kept and counted, not
        // rewritten.
        if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(out, ec))) {
            ++daysKept;
            continue;
        }
        const std::int64_t samples = std::min<std::int64_t>(count - o, kSamplesPerFile);
        header.startTime = start.Text();
        header.sampleCount = static_cast<std::int32_t>(samples);
        const auto encoded = header.Encode();
        std::string bytes(encoded.begin(), encoded.end());
        // The patient's raw name bytes replace what Encode wrote at that offset.
        std::copy(patient.name.begin(), patient.name.end(), bytes.begin() + kHeaderNameOffset);
        bytes.reserve(bytes.size() + 2 * samples);
        // The ring wraps after its last record; records a truncated file lacks are seconds
        // without data, so the timing of the rest stays right.
        std::int64_t position = (skipped + o) % kRingRecords;
        for (std::int64_t i = 0; i < samples; ++i) {
            if (position < recordsInFile) {
                const std::uint8_t* record = &data[kTrendHeaderSize + kRecordSize * position];
                // Output order is pulse then SpO2, the reverse of their order in the record.
                bytes.push_back(static_cast<char>(record[2])); // pulse
                bytes.push_back(static_cast<char>(record[0])); // SpO2
            } else {
                bytes.append(2, '\0');
            }
            if (++position == kRingRecords)
                position = 0;
        }
        // NoReplace makes a file that another run created in the meantime fail with EEXIST instead
        // of being overwritten.
        const auto written = platform::WriteFileSafely(
            out, bytes,
            overwrite ? platform::ReplaceMode::Replace : platform::ReplaceMode::NoReplace);
        if (written) {
            ++result.daysWritten;
        } else if (written.errorNumber == EEXIST) {
            ++daysKept; // another run wrote it meanwhile
        } else {
            result.error = written.error;
            return result;
        }
    }
    // AlreadyConverted only when nothing was written and at least one day was kept; a count of 0
    // gives Converted with no files.
    result.outcome = result.daysWritten == 0 && daysKept > 0 ? TrendOutcome::AlreadyConverted
                                                             : TrendOutcome::Converted;
    return result;
}

DirectorySummary ConvertDirectory(const std::filesystem::path& dir,
                                  const std::function<void(int)>& progress) {
    const auto patientPath = dir / "Patient.spo2";
    std::error_code ec;
    DirectorySummary summary;
    // An error while checking is treated as a missing patient file.
    if (!std::filesystem::exists(patientPath, ec)) {
        summary.result = DirectoryResult::NoPatientFile;
        return summary;
    }
    File patientFile(platform::OpenRegularFile(patientPath, "rb", ec));
    if (!patientFile) {
        summary.result = DirectoryResult::CannotOpenPatient;
        summary.error = Describe(patientPath, ec);
        return summary;
    }

    const auto length = std::filesystem::file_size(patientPath, ec);
    std::uint8_t lastBytes[4] = {};
    // A file too short or unreadable ends the run with no recordings, and progress is reported as
    // complete.
    if (ec || length < 4 || std::fread(lastBytes, 1, 4, patientFile.get()) != 4) {
        if (progress)
            progress(100);
        return summary;
    }
    const std::int32_t last = GetInt32(lastBytes);
    // The last recording number comes first in the file, and fixed-size patient records follow it.
    const auto records = static_cast<std::int64_t>((length - 4) / kPatientRecordSize);

    // k starts one before the first stored recording, so the pre-increment ends on last. last=5
    // with 3 records gives 3, 4, 5; last=2 with 5 records starts at 9996 and gives 9997, 9998,
    // 9999, 1, 2.
    std::int64_t k = last - records;
    if (k < 0)
        k += kLastRecordingNumber;
    for (std::int64_t i = 0; i < records; ++i) {
        // Any step past 9999 or below 1 restarts at 1.
        k = k + 1 > kLastRecordingNumber || k + 1 < 1 ? 1 : k + 1;
        char name[32];
        // The number has at least two digits: 7 gives "07Trend.spo2", 123 gives "123Trend.spo2".
        std::snprintf(name, sizeof name, "%02dTrend.spo2", static_cast<int>(k));
        const auto trendPath = dir / name;
        if (std::filesystem::exists(trendPath, ec)) {
            // A record the file does not hold (a short patient file) leaves the person data
            // empty; the recording itself is still converted.
            PatientRecord patient;
            // Patient records are indexed by recording number, not by loop position, and the
            // record for k starts at 4 + size*(k-1).
            const auto offset = 4 + kPatientRecordSize * static_cast<std::uint64_t>(k - 1);
            std::uint8_t record[kPatientRecordSize];
            if (offset + kPatientRecordSize <= length &&
                std::fseek(patientFile.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
                std::fread(record, 1, sizeof record, patientFile.get()) == sizeof record)
                patient = PatientRecord::Decode(record);
            std::snprintf(name, sizeof name, "%02dTrend.spoR", static_cast<int>(k));
            // The NNTrend.spoR name is only the pattern from which DayFileName derives the day
            // files.
            RecordingReport report{trendPath, ConvertTrendFile(trendPath, patient, dir / name)};
            if (report.result.outcome == TrendOutcome::Converted)
                ++summary.converted;
            summary.recordings.push_back(std::move(report));
        }
        if (progress)
            progress(static_cast<int>(i * 100 / records));
    }
    if (progress)
        progress(100);
    return summary;
}

} // namespace convert
