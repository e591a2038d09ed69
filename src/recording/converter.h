#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Conversion of a recording oximeter's memory card ("Patient.spo2" and "%02dTrend.spo2" files)
// into recording files, one per day of recording, written beside the source files.

namespace convert {

/// Records a trend file's ring can hold: four days of one-second records.
constexpr std::int32_t kRingRecords = 345600;
/// Samples of one output file: one day.
constexpr std::int32_t kSamplesPerFile = 86400;
/// Bytes before the first trend record.
constexpr std::size_t kTrendHeaderSize = 100;
/// Bytes of one patient record; the first one starts after the 4-byte recording number.
constexpr std::size_t kPatientRecordSize = 92;

/// The part of a patient record the conversion uses.
struct PatientRecord {
    std::int32_t age = 0;
    std::int32_t sex = 0; ///< 1 male, 2 female, else not given
    std::int32_t weight = 0;
    std::int32_t height = 0;
    std::array<std::uint8_t, 64> name{}; ///< UTF-16LE, copied unchanged into the header

    /// Reads the fields from a 92-byte record.
    static PatientRecord Decode(const std::uint8_t* bytes);
};

/// Broken-down local start time of a trend file (as the device stores it).
struct StartTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    /// The same moment `seconds` later, on the plain calendar; out-of-range fields are carried
    /// over (month 0 is December of the year before, 32 January is 1 February, 25:61:70 is
    /// 02:02:10 of the next day), so Plus(0) puts a clock reading into calendar order.
    StartTime Plus(std::int64_t seconds) const;
    /// "%02d/%02d/%02d %02d:%02d:%02d": month, day, year % 100 (never negative, so the date stays
    /// 8 characters wide), hour, minute, second.
    std::u16string Text() const;
};

/// Output name for day `day` of the recording whose output pattern is `pattern`
/// ("dir/05Trend.spoR" gives "dir/05Trend01.spoR" for day 1).
std::filesystem::path DayFileName(const std::filesystem::path& pattern, int day);

/// What became of one recording.
enum class TrendOutcome {
    Converted,        ///< every day file exists now, and this run wrote at least one of them
    AlreadyConverted, ///< every day file existed already; nothing was written
    Failed,           ///< the source could not be read, or a day could not be written
};

/// The outcome of converting one trend file.
struct TrendResult {
    TrendOutcome outcome = TrendOutcome::Failed;
    int daysWritten = 0;
    std::string error; ///< for Failed: the system's reason with the path
    explicit operator bool() const { return outcome != TrendOutcome::Failed; }
};

/// Converts one trend file into one recording per day, named from `pattern` (see DayFileName).
/// Days whose file exists are kept as they are (overwrite false), so a rerun completes a
/// recording an interrupted run left partial; the temporary files such a run left are removed.
/// Records missing from a truncated file become seconds without data. Outputs appear whole or
/// not at all, and a link planted at any name cannot redirect them.
TrendResult ConvertTrendFile(const std::filesystem::path& source, const PatientRecord& patient,
                             const std::filesystem::path& pattern, bool overwrite = false);

enum class DirectoryResult {
    Done,              ///< the patient file was read; `converted` recordings were converted
    NoPatientFile,     ///< "Patient.spo2" is missing
    CannotOpenPatient, ///< it exists but cannot be read
};

/// One recording the patient file listed and whose trend file exists.
struct RecordingReport {
    std::filesystem::path source; ///< the trend file
    TrendResult result;
};

struct DirectorySummary {
    DirectoryResult result = DirectoryResult::Done;
    int converted = 0; ///< recordings with outcome Converted
    std::string error; ///< for CannotOpenPatient: the system's reason with the path
    std::vector<RecordingReport> recordings; ///< in the order they were processed
};

/// Converts every recording the patient file lists, newest last, calling progress(percent)
/// after each one (0..99) and with 100 at the end.
DirectorySummary ConvertDirectory(const std::filesystem::path& dir,
                                  const std::function<void(int percent)>& progress = {});

} // namespace convert
