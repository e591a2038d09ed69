/*
 * Counts a report's printed pages from its type, length and shown span.
 */
#include "report/page_count.h"

namespace report {

int ReportPageCount(int reportType, std::int64_t sampleCount, std::int64_t shownSpan) {
    if (reportType != kFullStudyReport)
        return 1;
    if (shownSpan <= 0)
        return 1;
    if (sampleCount <= 0)
        return 0;
    const std::int64_t perPage = kStripPairsPerPage * shownSpan;
    // Ceiling division: 10000 samples with a span of 3000 give perPage 9000 and 2 pages.
    return static_cast<int>((sampleCount + perPage - 1) / perPage);
}

} // namespace report
