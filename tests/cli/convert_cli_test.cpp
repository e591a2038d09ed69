#include "../core/card_fixture.h"
#include "../support/temp_dir.h"
#include "cli_run.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ConvertCommand, PrintsTheCountAndFailsWithoutPatientFile) {
    const testutil::TempDir temp;
    const fs::path& dir = temp.Path();

    auto missing = clitest::Run({"convert", dir.string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Can't find patient file.\n");

    cardfixture::WritePatient(dir, 2, 2);
    cardfixture::WriteTrend(dir / "01Trend.spo2", cardfixture::Trend{.count = 10});
    cardfixture::WriteTrend(dir / "02Trend.spo2", cardfixture::Trend{.count = 20});
    auto first = clitest::Run({"convert", dir.string()});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "Files converted : 2\n");
    EXPECT_EQ(clitest::Run({"convert", dir.string()}).out, "Files converted : 0\n");

    EXPECT_EQ(clitest::Run({"convert"}).status, 2);
}
