/*
 * Tests the convert command end to end through the command-line program: its count line and exit
 * codes, the messages for converted and unwritable files, and that killed runs never leave a
 * damaged day file. Cards are built with the card fixture, and outputs are compared as whole
 * strings.
 */
#include "../core/card_fixture.h"
#include "../support/child_process.h"
#include "../support/conditions.h"
#include "../support/temp_dir.h"
#include "cli_run.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <thread>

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
    const auto second = clitest::Run({"convert", dir.string()});
    // The second run finds both day files from the first run and converts none, naming each on
    // stderr in name order.
    EXPECT_EQ(second.out, "Files converted : 0\n");
    EXPECT_EQ(second.err, "convert: 01Trend.spo2 already converted\nconvert: 02Trend.spo2 "
                          "already converted\n");

    // Giving no directory argument is a usage error, status 2.
    EXPECT_EQ(clitest::Run({"convert"}).status, 2);
}

using testutil::Names;

namespace {

std::string ReadFile(const fs::path& path) {
    return clitest::Slurp(path.string());
}

// Writes a patient file and three trends of 345600 samples. The kill test writes one such card as
// the reference and one to convert.
void WriteCard(const fs::path& dir) {
    cardfixture::WritePatient(dir, 3, 3);
    for (const char* name : {"01Trend.spo2", "02Trend.spo2", "03Trend.spo2"})
        cardfixture::WriteTrend(dir / name, cardfixture::Trend{.count = 345600}); // four days
}

} // namespace

TEST(ConvertCommand, NamesEachRecordingThatFailsWithItsReason) {
    const testutil::TempDir temp;
    const fs::path dir = temp / "card";
    fs::create_directory(dir);
    cardfixture::WritePatient(dir, 2, 2);
    cardfixture::WriteTrend(dir / "01Trend.spo2", cardfixture::Trend{.count = 10});
    cardfixture::WriteTrend(dir / "02Trend.spo2", cardfixture::Trend{.count = 10});
    // The temp dir stays traversable for the ordinary user while the card is read-only, so
    // creating each day file fails with Permission denied.
    fs::permissions(temp.Path(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0555));
    const int code = testutil::RunAsOrdinaryUser([&] {
        const auto r = clitest::Run({"convert", dir.string()});
        const std::string expected =
            "convert: 01Trend.spo2 not converted: " + (dir / "01Trend00.spoR").string() +
            ": Permission denied\nconvert: 02Trend.spo2 not converted: " +
            (dir / "02Trend00.spoR").string() + ": Permission denied\n";
        if (r.status == 1 && r.out == "Files converted : 0\n" && r.err == expected)
            return 0;
        std::fprintf(stderr, "status %d\nout: %s\nerr: %s\n", r.status, r.out.c_str(),
                     r.err.c_str());
        return 1;
    });
    // Without dropping privileges the permission failure cannot be produced, so the test skips.
    if (code == testutil::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(code, 0);
}

// Kills convert at random moments, again and again, with day files removed in between so that
// every run has work: what is on disk is always either a whole, correct day file or one of the
// temporary files of the killed run, the sources never change, and a last run completes it all.
TEST(ConvertCommand, KilledRunsNeverLeaveABrokenFileAndARerunCompletes) {
    const testutil::TempDir temp;
    const fs::path reference = temp / "reference";
    const fs::path card = temp / "card";
    fs::create_directory(reference);
    fs::create_directory(card);
    WriteCard(reference);
    WriteCard(card);

    // The reference conversion's duration scales the random kill delays.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(clitest::Run({"convert", reference.string()}).out, "Files converted : 3\n");
    const auto fullRun = std::chrono::steady_clock::now() - started;
    std::map<std::string, std::string> expected;
    for (const auto& name : Names(reference))
        expected[name] = ReadFile(reference / name);

    // Fixed seed: the removals and the delay fractions repeat from run to run.
    std::mt19937 random(12345);
    int kills = 0;
    // Ends after 400 rounds or 60 counted kills, whichever comes first.
    for (int round = 0; round < 400 && kills < 60; ++round) {
        for (const auto& [name, bytes] : expected)
            if (name.find(".spoR") != std::string::npos && random() % 2 == 0)
                fs::remove(card / name);
        testsupport::ChildProcess child({OXALUNE_CLI, "convert", card.string()});
        // Example: with a 2 s full run and a draw of 0.25, the kill comes after about 0.5 s.
        std::this_thread::sleep_for(std::uniform_real_distribution<double>(0, 1)(random) * fullRun);
        child.Signal(SIGKILL);
        if (child.Wait() == -1)
            ++kills;
        // The patient and trend files are in expected too, so this also proves that the sources
        // never change.
        for (const auto& name : Names(card)) {
            const auto known = expected.find(name);
            if (known != expected.end()) {
                ASSERT_EQ(ReadFile(card / name), known->second) << name << ", round " << round;
                continue;
            }
            // A temporary file of the killed run: ".NNTrendDD.spoR.<random>.tmp".
            ASSERT_TRUE(name.size() > 20 && name[0] == '.' &&
                        name.compare(name.size() - 4, 4, ".tmp") == 0)
                << name << ", round " << round;
        }
    }
    // Rounds where Wait returned -1 are counted as kills; at least 50 must have happened.
    EXPECT_GE(kills, 50);

    // An uninterrupted run must complete what the killed runs left, down to identical names and
    // bytes.
    const auto last = clitest::Run({"convert", card.string()});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(Names(card), Names(reference));
    for (const auto& [name, bytes] : expected)
        EXPECT_EQ(ReadFile(card / name), bytes) << name;
}
