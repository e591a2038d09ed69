#pragma once

#include <cstdint>

namespace report {

/// Report types, as the print settings dialog codes them.
enum ReportType : int {
    kSummaryReport = 0,
    kOxiMetryReport = 1,
    kStripChartReport = 2,
    kFullStudyReport = 3,
};

/// Strip pairs on one page of the full study report.
constexpr int kStripPairsPerPage = 3;

/// Pages of a report: the full study report takes three strips of the shown span per page,
/// ceil(sampleCount / (3 x shownSpan)) pages (0 for an empty recording); every other type
/// has one page. A shown span of 0 or less counts as one page.
int ReportPageCount(int reportType, std::int64_t sampleCount, std::int64_t shownSpan);

/// The page count a printout keeps: at least 1.
inline int PrintoutPageCount(int pages) {
    return pages < 1 ? 1 : pages;
}

/// Print settings result decoded: the report type (low two bits) ...
inline int ResultReportType(int result) {
    return result & 3;
}
/// ... and the action: 1 print, 2 preview, anything else nothing.
inline int ResultAction(int result) {
    return result >> 6;
}

} // namespace report
