#pragma once

#include "report/report_inputs.h"

#include <optional>
#include <string>
#include <string_view>

class CSampleStore;
struct RecordingHeader;

// A recording as an EDF+C file written by EDFlib: the signals "SpO2" and "Pulse" at 1 Hz, the
// person data in the header, and the analysis' events and the artifact marks as annotations.

namespace report {

/// Seconds in one data record of an exported file: the longest EDFlib writes, which keeps the
/// file small (a day is about 0.5 MB).
constexpr int kEdfRecordSeconds = 60;
/// Bytes of an annotation's text that EDFlib keeps.
constexpr std::size_t kEdfAnnotationBytes = 40;
/// Characters of the header's 80-character patient field that EDFlib fills.
constexpr std::size_t kEdfPatientChars = 78;
/// Characters of the header's 80-character recording field that EDFlib fills.
constexpr std::size_t kEdfRecordingChars = 66;

/// Header text as EDF asks for it: letters with accents lose their accents, blanks and every
/// other character outside printable ASCII become '_' (one per character).
std::string FoldToEdfAscii(std::u16string_view text);

/// A date and time of day.
struct EdfStartTime {
    int year = 1985;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// The start of a recording from its header's "%m/%d/%y %H:%M:%S" text (years 85..99 are 19xx,
/// 00..84 20xx, as EDF counts them); none when the text is not a valid date and time.
std::optional<EdfStartTime> ParseStartTime(std::u16string_view text);

/// The patient field's additional part: "age=57 height=172cm weight=81kg", each item only
/// when its value is given (above 0) and only when it fits in room characters.
std::string PatientAdditional(const RecordingHeader& header, std::size_t room);

/// The recording field's additional part, the event parameters the annotations were found
/// with: "desat=4%/10s pulse=6bpm/8s", each item only when it fits in room characters.
std::string RecordingAdditional(const AnalysisParameters& parameters, std::size_t room);

/// Why MakeEdf made no file.
enum class EdfProblem {
    None,
    NoSamples, ///< the recording is empty: an EDF+ file needs at least one data record
    Library,   ///< EDFlib refused (error tells what)
};

/// What MakeEdf made.
struct EdfFile {
    std::string bytes; ///< the whole file; empty when problem is set
    EdfProblem problem = EdfProblem::None;
    std::string error;      ///< for Library: what EDFlib refused
    bool startKnown = true; ///< false: the header's start time could not be read
                            ///< and the file starts at 01.01.85 00.00.00
    explicit operator bool() const { return problem == EdfProblem::None; }
};

/// The EDF+C file of a recording: every stored second of SpO2 (0..100; a value above 100 is
/// written as 0) and pulse (0..255), excluded seconds with their stored values, the last data
/// record padded with 0. Annotations: "SpO2 desaturation" and "Pulse event" for the store's
/// events (its last analysis, made with parameters), "Artifact" for each excluded segment, and
/// "Comments: ..." at 0 when the header has comments. The parameters are stated in the recording
/// field.
EdfFile MakeEdf(const RecordingHeader& header, const CSampleStore& store,
                const AnalysisParameters& parameters);

} // namespace report
