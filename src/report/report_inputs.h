#pragma once

#include "display/display_ranges.h"

#include <cstdint>

class CSampleStore;
struct RecordingHeader;

namespace report {

/// The analysis parameters a report states (desaturation drop and duration, pulse change and
/// duration).
struct AnalysisParameters {
    int desatDrop = 4;      ///< % SpO2
    int desatDuration = 10; ///< seconds
    int pulseChange = 6;    ///< bpm
    int pulseDuration = 8;  ///< seconds
};

/// The process-wide analysis parameters in use now.
AnalysisParameters CurrentAnalysisParameters();

/// Everything a report page is drawn from. The header and store must outlive the drawing.
struct ReportInputs {
    const RecordingHeader* header = nullptr;      ///< person and recording data
    const CSampleStore* store = nullptr;          ///< samples and analysis results
    AnalysisParameters parameters;                ///< stated on the summary and oximetry pages
    DisplayRanges ranges = kDefaultDisplayRanges; ///< scales of the trend strips
    std::int64_t shownFirst = 0;   ///< first sample index shown in the view's trend chart
    std::int64_t shownSpan = 3600; ///< samples shown (last = first + span)
    int pageCount = 1;             ///< pages of the full study report, for its page footer
    int dpi = 96;                  ///< the screen's horizontal resolution, pixels per inch
};

} // namespace report
