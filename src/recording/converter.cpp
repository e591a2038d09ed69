#include "recording/converter.h"

#include "recording/recording_header.h"
#include "text/utf16.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace convert {

namespace {

constexpr std::size_t kTrendCountOffset = 16;
constexpr std::size_t kRecordSize = 4;
constexpr std::size_t kHeaderNameOffset = 72;
constexpr int kLastRecordingNumber = 9999;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::filesystem::path& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode));
}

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
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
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

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Writes bytes to path through a temporary file in the same folder, so that the file appears
// whole or not at all.
bool WriteWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path temp = path;
    temp += ".part";
    {
        File out = Open(temp, "wb");
        if (!out)
            return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
        const bool closed = std::fclose(out.release()) == 0;
        if (!written || !closed) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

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
    const std::int64_t rest = total - days * 86400;
    StartTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

std::u16string StartTime::Text() const {
    const int shortYear = year < 2000 ? year - 1900 : year - 2000;
    return text::Format("%02d/%02d/%02d %02d:%02d:%02d", month, day, shortYear, hour, minute,
                        second);
}

std::filesystem::path DayFileName(const std::filesystem::path& pattern, int day) {
    std::string name = pattern.string();
    name.resize(name.size() >= 5 ? name.size() - 5 : 0);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02d.spoR", day);
    return name + suffix;
}

bool ConvertTrendFile(const std::filesystem::path& source, const PatientRecord& patient,
                      const std::filesystem::path& pattern, bool overwrite) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec))
        return false;
    File in = Open(source, "rb");
    if (!in)
        return false;

    // The whole ring fits in memory (1.4 MB), so the file is read in one go.
    const std::size_t maxBytes = kTrendHeaderSize + kRecordSize * kRingRecords;
    std::vector<std::uint8_t> data(maxBytes);
    data.resize(std::fread(data.data(), 1, data.size(), in.get()));
    in.reset();
    if (data.size() < kTrendHeaderSize)
        return false;
    const std::int64_t recordsInFile =
        static_cast<std::int64_t>((data.size() - kTrendHeaderSize) / kRecordSize);

    RecordingHeader header;
    header.age = patient.age;
    header.sex = patient.sex;
    header.weight = patient.weight;
    header.height = patient.height;

    StartTime start{GetUint16(&data[0]), GetUint16(&data[2]),  GetUint16(&data[6]),
                    GetUint16(&data[8]), GetUint16(&data[10]), GetUint16(&data[12])};
    std::int64_t count = std::max<std::int32_t>(GetInt32(&data[kTrendCountOffset]), 0);
    std::int64_t skipped = 0;
    if (count > kRingRecords) {
        start = start.Plus(count - kRingRecords);
        skipped = count % kRingRecords;
        count = kRingRecords;
    }

    for (std::int64_t o = 0; o < count; o += kSamplesPerFile) {
        const auto out = DayFileName(pattern, static_cast<int>(o / kSamplesPerFile));
        if (!overwrite && std::filesystem::exists(out, ec))
            return false;
        const std::int64_t samples = std::min<std::int64_t>(count - o, kSamplesPerFile);
        header.startTime = start.Text();
        header.sampleCount = static_cast<std::int32_t>(samples);
        const auto encoded = header.Encode();
        std::vector<std::uint8_t> bytes(encoded.begin(), encoded.end());
        std::copy(patient.name.begin(), patient.name.end(), bytes.begin() + kHeaderNameOffset);
        bytes.reserve(bytes.size() + 2 * samples);
        // The ring wraps after its last record; records a truncated file lacks are seconds
        // without data, so the timing of the rest stays right.
        std::int64_t position = (skipped + o) % kRingRecords;
        for (std::int64_t i = 0; i < samples; ++i) {
            if (position < recordsInFile) {
                const std::uint8_t* record = &data[kTrendHeaderSize + kRecordSize * position];
                bytes.push_back(record[2]); // pulse
                bytes.push_back(record[0]); // SpO2
            } else {
                bytes.push_back(0);
                bytes.push_back(0);
            }
            if (++position == kRingRecords)
                position = 0;
        }
        if (!WriteWhole(out, bytes))
            return false;
        start = start.Plus(kSamplesPerFile);
    }
    return true;
}

DirectorySummary ConvertDirectory(const std::filesystem::path& dir,
                                  const std::function<void(int)>& progress) {
    const auto patientPath = dir / "Patient.spo2";
    std::error_code ec;
    if (!std::filesystem::exists(patientPath, ec))
        return {DirectoryResult::NoPatientFile, 0};
    File patientFile = Open(patientPath, "rb");
    if (!patientFile || std::filesystem::is_directory(patientPath, ec))
        return {DirectoryResult::CannotOpenPatient, 0};

    const auto length = std::filesystem::file_size(patientPath, ec);
    std::uint8_t lastBytes[4] = {};
    DirectorySummary summary;
    if (ec || length < 4 || std::fread(lastBytes, 1, 4, patientFile.get()) != 4) {
        if (progress)
            progress(100);
        return summary;
    }
    const std::int32_t last = GetInt32(lastBytes);
    const auto records = static_cast<std::int64_t>((length - 4) / kPatientRecordSize);

    std::int64_t k = last - records;
    if (k < 0)
        k += kLastRecordingNumber;
    for (std::int64_t i = 0; i < records; ++i) {
        k = k + 1 > kLastRecordingNumber || k + 1 < 1 ? 1 : k + 1;
        char name[32];
        std::snprintf(name, sizeof name, "%02dTrend.spo2", static_cast<int>(k));
        const auto trendPath = dir / name;
        if (std::filesystem::exists(trendPath, ec)) {
            // A record the file does not hold (a short patient file) leaves the person data
            // empty; the recording itself is still converted.
            PatientRecord patient;
            const auto offset = 4 + kPatientRecordSize * static_cast<std::uint64_t>(k - 1);
            std::uint8_t record[kPatientRecordSize];
            if (offset + kPatientRecordSize <= length &&
                std::fseek(patientFile.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
                std::fread(record, 1, sizeof record, patientFile.get()) == sizeof record)
                patient = PatientRecord::Decode(record);
            std::snprintf(name, sizeof name, "%02dTrend.spoR", static_cast<int>(k));
            if (ConvertTrendFile(trendPath, patient, dir / name))
                ++summary.converted;
        }
        if (progress)
            progress(static_cast<int>(i * 100 / records));
    }
    if (progress)
        progress(100);
    return summary;
}

} // namespace convert
