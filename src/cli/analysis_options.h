#pragma once

#include "analysis/event_detector.h"
#include "recording/recording_file.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <utility>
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

/// Excluded ranges as (start, length) seconds, in the order given.
using ExcludedRanges = std::vector<std::pair<std::int32_t, std::int32_t>>;

/// The --exclude ranges of options; false for a bad one ("command: ..." on stderr).
bool ParseExcludedRanges(const std::string& command, const AnalysisOptions& options,
                         ExcludedRanges& ranges);

/// Sets the process-wide detectors' parameters from options; call before any thread analyses.
void ApplyDetectorParameters(const AnalysisOptions& options);

/// Opens file read only into header and store with the criteria level, then excludes the ranges
/// in order (as drags across the chart). Empty on success, else the reason, as the program
/// words it. Reads the process-wide detectors' parameters only, so threads may call it at once
/// on stores of their own.
std::string OpenWithExclusions(const std::string& file, int criteriaLevel,
                               const ExcludedRanges& ranges, RecordingHeader& header,
                               CSampleStore& store, recording::OpenDetails& details);

/// Opens file read only and analyses it as the options say: parameters set on the process-wide
/// detectors, the criteria level, then the excluded ranges in order (as drags across the
/// chart). Returns kExitOk, kExitUsage for a bad --exclude ("command: ..." on stderr) or
/// kExitFileError ("file: reason" on stderr).
int OpenAnalysed(const std::string& command, const std::string& file,
                 const AnalysisOptions& options, RecordingHeader& header, CSampleStore& store,
                 recording::OpenDetails& details);

} // namespace cli
