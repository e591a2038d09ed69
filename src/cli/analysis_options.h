#pragma once

#include "analysis/event_detector.h"
#include "recording/recording_file.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace cli {

/// The analysis options shared by the subcommands that analyse a recording.
struct AnalysisOptions {
    std::vector<std::string> excluded; ///< "START:LENGTH" seconds, in the order given
    int desatDrop = kDefaultDesatDrop;
    int desatDuration = kDefaultDesatDuration;
    int criteriaLevel = CSampleStore::kDefaultCriteriaLevel;
    int pulseChange = kDefaultPulseChange;
    int pulseDuration = kDefaultPulseDuration;
};

/// Adds --exclude, --desat-drop, --desat-duration, --criteria-level, --pulse-change and
/// --pulse-duration to sub.
void AddAnalysisOptions(CLI::App* sub, AnalysisOptions& options);

/// Opens file read only and analyses it as the options say: parameters set on the process-wide
/// detectors, the criteria level, then the excluded ranges in order (as drags across the
/// chart). Returns kExitOk, kExitUsage for a bad --exclude ("command: ..." on stderr) or
/// kExitFileError ("file: reason" on stderr).
int OpenAnalysed(const std::string& command, const std::string& file,
                 const AnalysisOptions& options, RecordingHeader& header, CSampleStore& store,
                 recording::OpenDetails& details);

} // namespace cli
