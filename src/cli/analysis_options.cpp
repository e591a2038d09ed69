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
    long long a = 0, b = 0;
    if (!text::ParseInt(text::FromUtf8(s.substr(0, colon)), a) ||
        !text::ParseInt(text::FromUtf8(s.substr(colon + 1)), b))
        return false;
    if (a < 0 || b < 1 || a > 0x7FFFFFFF || b > 0x7FFFFFFF)
        return false;
    start = static_cast<std::int32_t>(a);
    length = static_cast<std::int32_t>(b);
    return true;
}

} // namespace

void AddAnalysisOptions(CLI::App* sub, AnalysisOptions& options) {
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

int OpenAnalysed(const std::string& command, const std::string& file,
                 const AnalysisOptions& options, RecordingHeader& header, CSampleStore& store,
                 recording::OpenDetails& details) {
    std::vector<std::pair<std::int32_t, std::int32_t>> segments;
    for (const std::string& s : options.excluded) {
        std::int32_t start = 0, length = 0;
        if (!ParseSegment(s, start, length)) {
            std::cerr << command
                      << ": --exclude expects START:LENGTH with START >= 0 and LENGTH >= 1, "
                         "got \""
                      << s << "\"\n";
            return kExitUsage;
        }
        segments.emplace_back(start, length);
    }

    SetDesatParameters(options.desatDrop, options.desatDuration);
    SetPulseParameters(options.pulseChange, options.pulseDuration);
    store.SetCriteriaLevel(options.criteriaLevel);
    const recording::OpenResult result =
        recording::OpenRecording(file, recording::OpenMode::ReadOnly, header, store, &details);
    if (result != recording::OpenResult::Opened) {
        const std::string message = result == recording::OpenResult::NotOpenable
                                        ? details.error.message()
                                        : text::ToUtf8(recording::OpenResultMessage(result));
        std::cerr << file << ": " << message << '\n';
        return kExitFileError;
    }
    for (const auto& [start, length] : segments)
        store.EditExcludedSegment(start, length);
    return kExitOk;
}

} // namespace cli
