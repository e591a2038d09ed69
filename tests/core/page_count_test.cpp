/*
 * Checks page counts: a full-study report puts three spans of the shown length on each page, and
 * other report types take one page.
 */
#include "report/page_count.h"

#include <gtest/gtest.h>

using namespace report;

// The rows agree with rounding up twice: 5401 samples of span 600 make 10 spans and so 4 pages,
// and 87382 samples of span 60 make 1457 spans and 486 pages.
TEST(ReportPageCount, FullStudyTakesThreeSpansPerPage) {
    struct Case {
        std::int64_t samples, span;
        int pages;
    };
    const Case cases[] = {
        {3600, 600, 2},   {5400, 600, 3}, {5401, 600, 4},
        {1, 600, 1},      {0, 600, 0}, // empty recording: stored as 1 by the printout
        {100, 0, 1},                   // no shown span: no division by zero
        {87382, 60, 486},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " / " << c.span);
        EXPECT_EQ(ReportPageCount(kFullStudyReport, c.samples, c.span), c.pages);
        EXPECT_EQ(PrintoutPageCount(ReportPageCount(kFullStudyReport, c.samples, c.span)),
                  c.pages < 1 ? 1 : c.pages);
    }
}

TEST(ReportPageCount, OtherTypesHaveOnePage) {
    for (int type : {kSummaryReport, kOxiMetryReport, kStripChartReport}) {
        EXPECT_EQ(ReportPageCount(type, 87382, 600), 1);
        EXPECT_EQ(ReportPageCount(type, 0, 0), 1);
    }
}

// One integer result carries both a report type and an action, read out by separate functions.
TEST(ReportPageCount, ResultDecoding) {
    EXPECT_EQ(ResultReportType(67), kFullStudyReport);
    EXPECT_EQ(ResultAction(67), 1);
    EXPECT_EQ(ResultReportType(128), kSummaryReport);
    EXPECT_EQ(ResultAction(128), 2);
}
