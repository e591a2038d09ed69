/*
 * Adds the shared analysis options to a CLI11 subcommand and turns them into an analysed store.
 * The --exclude strings are parsed into ranges, and the detector parameters are set for the whole
 * process. The recording is then opened read only with the criteria level, and the ranges are
 * applied in the order given. OpenAnalysed chains these steps and maps each failure to an exit
 * status.
 */
#include "cli/analysis_options.h"

#include "cli/commands.h"
#include "text/utf16.h"

#include <iostream>
#include <limits>

namespace cli {

namespace {

// "START:LENGTH" with START >= 0 and LENGTH >= 1.
bool ParseSegment(const std::string& s, std::int32_t& start, std::int32_t& length) {
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos)
        return false;
    // Parsed as long long so that values beyond the int32 range are rejected before the casts
    // below.
    long long a = 0, b = 0;
    if (!text::ParseInt(text::FromUtf8(s.substr(0, colon)), a) ||
        !text::ParseInt(text::FromUtf8(s.substr(colon + 1)), b))
        return false;
    // Example: "120:30" gives start 120 and length 30. "5:0", "-1:10" and "10" (no colon) are
    // rejected.
    if (a < 0 || b < 1 || a > 0x7FFFFFFF || b > 0x7FFFFFFF)
        return false;
    start = static_cast<std::int32_t>(a);
    length = static_cast<std::int32_t>(b);
    return true;
}

} // namespace

void AddAnalysisOptions(CLI::App* sub, AnalysisOptions& options) {
    // Every numeric option is held to 0 .. INT_MAX. Negative values fail at parse time.
    static const CLI::Range kNonNegative(0, std::numeric_limits<int>::max());
    sub->add_option("--exclude", options.excluded,
                    "Exclude START:LENGTH seconds as artifact (repeatable; like a drag across "
                    "the chart: a range overlapping an excluded one removes it)")
        ->type_name("START:LENGTH");
    sub->add_option("--desat-drop", options.desatDrop, "Desaturation drop, % SpO2 (default 4)")
        ->check(kNonNegative);
    sub->add_option("--desat-duration", options.desatDuration,
                    "Desaturation minimum duration, seconds (default 10)")
        ->check(kNonNegative);
    sub->add_option("--criteria-level", options.criteriaLevel,
                    "Desaturation criteria level, % SpO2 (default 88)")
        ->check(kNonNegative);
    sub->add_option("--pulse-change", options.pulseChange, "Pulse change, bpm (default 6)")
        ->check(kNonNegative);
    sub->add_option("--pulse-duration", options.pulseDuration,
                    "Pulse minimum duration, seconds (default 8)")
        ->check(kNonNegative);
}

bool ParseExcludedRanges(const std::string& command, const AnalysisOptions& options,
                         ExcludedRanges& ranges) {
    // Cleared first, so ranges holds only this call's entries.
    ranges.clear();
    for (const std::string& s : options.excluded) {
        std::int32_t start = 0, length = 0;
        // The first bad string ends the call. ranges then keeps only the strings before it.
        if (!ParseSegment(s, start, length)) {
            std::cerr << command
                      << ": --exclude expects START:LENGTH with START >= 0 and LENGTH >= 1, "
                         "got \""
                      << s << "\"\n";
            return false;
        }
        ranges.emplace_back(start, length);
    }
    return true;
}

void ApplyDetectorParameters(const AnalysisOptions& options) {
    SetDesatParameters(options.desatDrop, options.desatDuration);
    SetPulseParameters(options.pulseChange, options.pulseDuration);
}

std::string OpenWithExclusions(const std::string& file, int criteriaLevel,
                               const ExcludedRanges& ranges, RecordingHeader& header,
                               CSampleStore& store, recording::OpenDetails& details) {
    // The criteria level is set on the store before OpenRecording fills it.
    store.SetCriteriaLevel(criteriaLevel);
    // Reset so a reused details object carries no earlier error.
    details = {};
    const recording::OpenResult result =
        recording::OpenRecording(file, recording::OpenMode::ReadOnly, header, store, &details);
    if (result != recording::OpenResult::Opened) {
        // A file that cannot be opened at all gets the system error text. Every other result gets
        // the program's own message.
        return result == recording::OpenResult::NotOpenable
                   ? details.error.message()
                   : text::ToUtf8(recording::OpenResultMessage(result));
    }
    // Applied one by one after opening, in the order given. A range overlapping an already
    // excluded one removes it, so the order changes the result.
    for (const auto& [start, length] : ranges)
        store.EditExcludedSegment(start, length);
    return {};
}

int OpenAnalysed(const std::string& command, const std::string& file,
                 const AnalysisOptions& options, RecordingHeader& header, CSampleStore& store,
                 recording::OpenDetails& details) {
    ExcludedRanges ranges;
    if (!ParseExcludedRanges(command, options, ranges))
        return kExitUsage;
    // The detector parameters are set before the open.
    ApplyDetectorParameters(options);
    const std::string error =
        OpenWithExclusions(file, options.criteriaLevel, ranges, header, store, details);
    if (!error.empty()) {
        std::cerr << file << ": " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

} // namespace cli
