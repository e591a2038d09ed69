#include "report/edf_export.h"

#include "platform/memory_output.h"
#include "recording/recording_header.h"
#include "recording/sample_store.h"
#include "text/utf16.h"

#include <algorithm>
#include <cstdint>
#include <edflib.h>
#include <mutex>
#include <vector>

namespace report {

namespace {

// ASCII letters of U+00C0..U+017F without their accents (strokes count as accents); '_' for the
// letters that are not an accented ASCII letter (AE, eth, sharp s, thorn, ligatures, eng...).
constexpr char kFoldLatin[] = "AAAAAA_CEEEEIIII_NOOOOO_OUUUUY__"  // U+00C0
                              "aaaaaa_ceeeeiiii_nooooo_ouuuuy_y"  // U+00E0
                              "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"  // U+0100
                              "GgGgHhHhIiIiIiIiIi__JjKk_LlLlLlL"  // U+0120
                              "lLlNnNnNn___OoOoOo__RrRrRrSsSsSs"  // U+0140
                              "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz_"; // U+0160
static_assert(sizeof kFoldLatin == 0x180 - 0xC0 + 1, "one entry per character");

bool IsCombiningMark(char16_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Two digits at text[at], or -1.
int TwoDigits(std::u16string_view text, std::size_t at) {
    if (at + 2 > text.size())
        return -1;
    const char16_t a = text[at];
    const char16_t b = text[at + 1];
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a - u'0') * 10 + (b - u'0');
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// One annotation as EDFlib takes it.
struct Annotation {
    std::int64_t onset = 0;     // seconds from the start
    std::int64_t duration = -1; // seconds; -1: none
    std::string text;           // UTF-8
};

// EDFlib counts annotation times in units of 100 microseconds.
constexpr long long kAnnotationUnitsPerSecond = 10000;

// "Comments: ..." on one line, cut to what EDFlib keeps without splitting a character.
std::string CommentsAnnotation(const std::u16string& comments) {
    std::string line;
    for (const char c : text::ToUtf8(comments)) {
        // Control characters would break the annotation's record; runs of blanks become one.
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7F;
        if (blank) {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (line.empty())
        return std::string();
    std::string annotation = "Comments: " + line;
    if (annotation.size() > kEdfAnnotationBytes) {
        std::size_t cut = kEdfAnnotationBytes;
        // Back to the first byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(annotation[cut]) & 0xC0) == 0x80)
            --cut;
        annotation.resize(cut);
        while (!annotation.empty() && annotation.back() == ' ')
            annotation.pop_back();
    }
    return annotation;
}

std::vector<Annotation> CollectAnnotations(const RecordingHeader& header,
                                           const CSampleStore& store) {
    std::vector<Annotation> list;
    const std::string comments = CommentsAnnotation(header.comments);
    if (!comments.empty())
        list.push_back({0, -1, comments});
    for (const auto& [start, length] : store.GetExcludedSegments())
        list.push_back({start, length, "Artifact"});
    for (const auto& [start, event] : store.GetDesatEvents())
        list.push_back({start, event.length, "SpO2 desaturation"});
    for (const auto& [start, event] : store.GetPulseEvents())
        list.push_back({start, event.length, "Pulse event"});
    std::stable_sort(list.begin(), list.end(),
                     [](const Annotation& a, const Annotation& b) { return a.onset < b.onset; });
    return list;
}

// EDFlib keeps its open files in tables of its own.
std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

std::string OpenErrorText(int code) {
    switch (code) {
    case EDFLIB_MALLOC_ERROR:
        return "EDFlib is out of memory";
    case EDFLIB_MAXFILES_REACHED:
        return "EDFlib has too many files open";
    default:
        return "EDFlib could not open its output (error " + std::to_string(code) + ")";
    }
}

// Closes the EDFlib handle unless released.
class HandleGuard {
public:
    explicit HandleGuard(int handle) : m_handle(handle) {}
    ~HandleGuard() {
        if (m_handle >= 0)
            edfclose_file(m_handle);
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    /// Closes now; the result of edfclose_file.
    int Close() {
        const int result = edfclose_file(m_handle);
        m_handle = -1;
        return result;
    }

private:
    int m_handle;
};

EdfFile Refused(EdfProblem problem, std::string error) {
    EdfFile file;
    file.problem = problem;
    file.error = std::move(error);
    return file;
}

} // namespace

std::string FoldToEdfAscii(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c > 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0xC0 && c < 0x180) {
            out += kFoldLatin[c - 0xC0];
        } else if (IsCombiningMark(c) && !out.empty()) {
            // A decomposed accent: its letter already stands without it.
        } else {
            out += '_';
            if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
                ++i;
        }
    }
    return out;
}

std::optional<EdfStartTime> ParseStartTime(std::u16string_view text) {
    const std::u16string trimmed = text::Trim(text);
    const std::u16string_view t = trimmed;
    // "MM/DD/YY HH:MM:SS"
    if (t.size() != 17 || t[2] != u'/' || t[5] != u'/' || t[8] != u' ' || t[11] != u':' ||
        t[14] != u':')
        return std::nullopt;
    EdfStartTime s;
    s.month = TwoDigits(t, 0);
    s.day = TwoDigits(t, 3);
    const int year = TwoDigits(t, 6);
    s.hour = TwoDigits(t, 9);
    s.minute = TwoDigits(t, 12);
    s.second = TwoDigits(t, 15);
    if (s.month < 1 || s.month > 12 || year < 0 || s.hour < 0 || s.hour > 23 || s.minute < 0 ||
        s.minute > 59 || s.second < 0 || s.second > 59)
        return std::nullopt;
    s.year = year >= 85 ? 1900 + year : 2000 + year;
    if (s.day < 1 || s.day > DaysInMonth(s.year, s.month))
        return std::nullopt;
    return s;
}

namespace {

// Items joined by blanks, leaving out each one that would not fit in room characters.
std::string JoinWhatFits(const std::vector<std::string>& items, std::size_t room) {
    std::string out;
    for (const std::string& item : items) {
        if (item.empty())
            continue;
        const std::size_t needed = item.size() + (out.empty() ? 0 : 1);
        if (out.size() + needed > room)
            continue;
        if (!out.empty())
            out += ' ';
        out += item;
    }
    return out;
}

std::string Item(const char* key, std::int32_t value, const char* unit) {
    return value > 0 ? key + std::to_string(value) + unit : std::string();
}

} // namespace

std::string PatientAdditional(const RecordingHeader& header, std::size_t room) {
    return JoinWhatFits({Item("age=", header.age, ""), Item("height=", header.height, "cm"),
                         Item("weight=", header.weight, "kg")},
                        room);
}

std::string RecordingAdditional(const AnalysisParameters& p, std::size_t room) {
    return JoinWhatFits(
        {"desat=" + std::to_string(p.desatDrop) + "%/" + std::to_string(p.desatDuration) + "s",
         "pulse=" + std::to_string(p.pulseChange) + "bpm/" + std::to_string(p.pulseDuration) + "s"},
        room);
}

EdfFile MakeEdf(const RecordingHeader& header, const CSampleStore& store,
                const AnalysisParameters& parameters) {
    const std::int64_t count = store.GetCount();
    if (count == 0)
        return Refused(EdfProblem::NoSamples, "the recording holds no samples");

    const std::vector<Annotation> annotations = CollectAnnotations(header, store);
    // EDFlib stores one annotation per annotation signal and data record and drops the rest.
    // Events and artifacts each take two seconds or more, so a minute holds about 60 of them at
    // most and 64 signals suffice; the check keeps an impossible overflow from losing any.
    constexpr std::int64_t kMaxAnnotationSignals = 64;
    const int recordSeconds = kEdfRecordSeconds;
    const std::int64_t records = (count + recordSeconds - 1) / recordSeconds;
    const auto annotationCount = static_cast<std::int64_t>(annotations.size());
    const std::int64_t annotationSignals =
        std::max<std::int64_t>(1, (annotationCount + records - 1) / records);
    if (annotationSignals > kMaxAnnotationSignals)
        return Refused(EdfProblem::Library, "too many annotations for one file");

    std::string name = FoldToEdfAscii(header.name).substr(0, RecordingHeader::kShortTextChars);
    if (name.empty())
        name = "X";
    // Patient code, sex and birth date take one character and a blank each.
    const std::size_t patientUsed = 6 + name.size() + 1;
    const std::string additional = PatientAdditional(
        header, patientUsed < kEdfPatientChars ? kEdfPatientChars - patientUsed : 0);
    // "Startdate dd-MMM-yyyy X X Oxalune ": start date, admin code, technician, equipment.
    const std::size_t recordingUsed = 34;
    const std::string recordingAdditional =
        RecordingAdditional(parameters, kEdfRecordingChars - recordingUsed);

    const std::optional<EdfStartTime> parsed = ParseStartTime(header.startTime);
    const EdfStartTime start = parsed.value_or(EdfStartTime{});

    std::lock_guard<std::mutex> libraryLock(LibraryLock());
    platform::MemoryOutput output;
    const int handle = edfopen_file_writeonly(output.Path().c_str(), EDFLIB_FILETYPE_EDFPLUS, 2);
    if (handle < 0)
        return Refused(EdfProblem::Library, OpenErrorText(handle));
    HandleGuard guard(handle);

    struct Signal {
        const char* label;
        const char* dimension;
        int maximum;
    };
    const Signal signals[] = {{"SpO2", "%", 100}, {"Pulse", "bpm", 255}};
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        ok = ok && edf_set_samplefrequency(handle, i, recordSeconds) == 0 &&
             edf_set_physical_maximum(handle, i, signals[i].maximum) == 0 &&
             edf_set_physical_minimum(handle, i, 0) == 0 &&
             edf_set_digital_maximum(handle, i, signals[i].maximum) == 0 &&
             edf_set_digital_minimum(handle, i, 0) == 0 &&
             edf_set_label(handle, i, signals[i].label) == 0 &&
             edf_set_physical_dimension(handle, i, signals[i].dimension) == 0;
    }
    // The record duration counts in units of 10 microseconds.
    ok = ok && edf_set_datarecord_duration(handle, recordSeconds * 100000) == 0 &&
         edf_set_number_of_annotation_signals(handle, static_cast<int>(annotationSignals)) == 0 &&
         edf_set_startdatetime(handle, start.year, start.month, start.day, start.hour, start.minute,
                               start.second) == 0 &&
         edf_set_patientname(handle, name.c_str()) == 0 &&
         edf_set_patient_additional(handle, additional.c_str()) == 0 &&
         edf_set_equipment(handle, "Oxalune") == 0 &&
         edf_set_recording_additional(handle, recordingAdditional.c_str()) == 0;
    if (ok && header.sex == RecordingHeader::kSexMale)
        ok = edf_set_gender(handle, 1) == 0;
    else if (ok && header.sex == RecordingHeader::kSexFemale)
        ok = edf_set_gender(handle, 0) == 0;
    if (!ok)
        return Refused(EdfProblem::Library, "EDFlib refused the file's header");

    // One data record: recordSeconds SpO2 values, then as many pulse values.
    std::vector<short> record(2 * static_cast<std::size_t>(recordSeconds));
    for (std::int64_t r = 0; r < records; ++r) {
        for (int i = 0; i < recordSeconds; ++i) {
            const std::int64_t index = r * recordSeconds + i;
            const Sample* sample =
                index < count ? store.GetItem(static_cast<std::uint32_t>(index)) : nullptr;
            // The device marks an invalid reading with an SpO2 above 100: no data, like 0.
            record[i] = sample && sample->spo2 <= 100 ? sample->spo2 : 0;
            record[recordSeconds + i] = sample ? sample->pulse : 0;
        }
        const int written = edf_blockwrite_digital_short_samples(handle, record.data());
        if (written != 0)
            return Refused(EdfProblem::Library, "EDFlib could not write a data record (error " +
                                                    std::to_string(written) + ")");
    }
    for (const Annotation& a : annotations) {
        const long long duration = a.duration < 0 ? -1 : a.duration * kAnnotationUnitsPerSecond;
        if (edfwrite_annotation_utf8(handle, a.onset * kAnnotationUnitsPerSecond, duration,
                                     a.text.c_str()) != 0)
            return Refused(EdfProblem::Library, "EDFlib could not take an annotation");
    }
    if (guard.Close() != 0 || !output.WasOpened())
        return Refused(EdfProblem::Library, "EDFlib could not finish the file");

    EdfFile file;
    file.bytes = output.TakeBytes();
    file.startKnown = parsed.has_value();
    return file;
}

} // namespace report
