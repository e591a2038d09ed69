/*
 * Runs the info command of the built program through a shell and checks its output, exit status
 * and stderr. The inputs are a one-hour recording with twelve known falls and hand-made broken,
 * empty, old-format, huge and pipe files. RunCli quotes each argument, reads stdout through popen
 * and collects stderr from a file, so each test sees the program as a user would. The expected
 * figures follow from the recording's shape: 3480 seconds at 97 plus twelve ten-second falls from
 * 96 to 87, with pulse 60 throughout. Status 0 means success, 1 a file problem and 2 a usage
 * problem.
 */
#include "../core/temp_dir.h"
#include "../support/child_process.h"
#include "../support/recording_files.h"
#include "recording/recording_file.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using testutil::ReadBytes;
using testutil::TempDir;
using testutil::WriteBytes;

namespace {

// One run's result; exitCode stays -1 when popen fails or the program did not exit normally.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Wraps s in single quotes for the POSIX shell, and each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's turns into 'it'\''s' and the shell interprets no character.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

RunResult RunCli(const std::vector<std::string>& args) {
    TempDir scratch;
    // OXALUNE_CLI is the program under test, quoted like every argument.
    std::string command = Quote(OXALUNE_CLI);
    for (const auto& a : args)
        command += " " + Quote(a);
    // stderr goes to a file in the scratch folder because popen gives a pipe for stdout only.
    command += " 2>" + Quote((scratch / "stderr").string());
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t n = 0;
    // stdout is drained completely before pclose; a program blocked on a full pipe would otherwise
    // never exit.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, and only a normal exit yields a code; a signal leaves -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, once the program has finished writing the file.
    r.err = ReadBytes(scratch / "stderr");
    return r;
}

// The twelve-event hour with the example person, saved through the program's own writer.
fs::path MakeHour(const TempDir& dir) {
    CSampleStore store = testfiles::TwelveEventHour();
    RecordingHeader header = testfiles::ExamplePerson();
    const fs::path base = recording::SaveRecording(store, header, "hour", dir / "Data").path;
    return base.string() + ".spoR";
}

// nlohmann parse throws on text that is not JSON, so a run printing anything else fails the test
// with an exception.
nlohmann::json Json(const RunResult& r) {
    return nlohmann::json::parse(r.out);
}

} // namespace

TEST(CliInfo, JsonHasEveryFigureOfTheReport) {
    TempDir dir;
    const fs::path file = MakeHour(dir);
    const RunResult r = RunCli({"info", "--json", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = Json(r);
    std::vector<std::string> keys;
    // The default nlohmann::json keeps object keys sorted, which is why the expected list is
    // sorted before the comparison.
    for (const auto& item : j.items())
        keys.push_back(item.key());
    std::vector<std::string> expected = {"file",
                                         "record_size",
                                         "header",
                                         "parameters",
                                         "excluded",
                                         "desat",
                                         "pulse",
                                         "spo2",
                                         "pulse_rate",
                                         "events_by_level",
                                         "time_below_level",
                                         "desat_events",
                                         "pulse_events",
                                         "standard"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(j["header"].size(), 9u);
    EXPECT_EQ(j["desat"].size(), 6u);
    EXPECT_EQ(j["spo2"].size(), 6u);
    EXPECT_EQ(j["file"], file.string());
    EXPECT_EQ(j["record_size"], 2);
    EXPECT_EQ(j["header"]["size"], 664);
    EXPECT_EQ(j["header"]["samples"], 3600);
    EXPECT_EQ(j["header"]["name"], "Zo\xC3\xAB Example");
    EXPECT_EQ(j["header"]["sex"], 2);
    EXPECT_EQ(j["header"]["age"], 44);
    EXPECT_EQ(j["header"]["comments"], "first night, \xE2\x82\xAC");
    EXPECT_EQ(j["header"]["start"].get<std::string>().size(), 17u);
    EXPECT_EQ(j["parameters"], (nlohmann::json{{"desat_drop", 4},
                                               {"desat_duration", 10},
                                               {"criteria_level", 88},
                                               {"pulse_change", 6},
                                               {"pulse_duration", 8}}));
    EXPECT_EQ(j["excluded"], nlohmann::json::array());

    EXPECT_EQ(j["desat"]["events"], 12);
    // Twelve events of 10 s each give 120 s = 2 min in events, an average of 10 s and 12 per hour;
    // the adjusted index is the same because nothing is excluded.
    EXPECT_DOUBLE_EQ(j["desat"]["time_in_events_min"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(j["desat"]["avg_event_duration_s"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(j["desat"]["index"].get<double>(), 12.0);
    EXPECT_DOUBLE_EQ(j["desat"]["adjusted_index"].get<double>(), 12.0);
    EXPECT_EQ(j["pulse"]["events"], 0);
    // With no pulse events there is no average duration, so it is null.
    EXPECT_TRUE(j["pulse"]["avg_event_duration_s"].is_null());
    EXPECT_DOUBLE_EQ(j["pulse"]["index"].get<double>(), 0.0);

    // 3480 seconds at 97 plus twelve falls whose ten values 96..87 sum to (96 + 87) * 5 = 915.
    EXPECT_NEAR(j["spo2"]["basal"].get<double>(), (3480 * 97 + 12 * (96 + 87) * 5) / 3600.0, 1e-12);
    // Only the twelve seconds at 87 are below the default criteria level 88: 12 s = 0.2 min.
    EXPECT_DOUBLE_EQ(j["spo2"]["time_below_criteria_min"].get<double>(), 12 / 60.0);
    EXPECT_EQ(j["spo2"]["events_below_criteria"], 12);
    EXPECT_EQ(j["spo2"]["minimum"], 87);
    EXPECT_DOUBLE_EQ(j["spo2"]["avg_low"].get<double>(), 87.0);
    EXPECT_DOUBLE_EQ(j["spo2"]["avg_low_below_criteria"].get<double>(), 87.0);
    EXPECT_DOUBLE_EQ(j["pulse_rate"]["average"].get<double>(), 60.0);
    EXPECT_EQ(j["pulse_rate"]["lowest"], 60);

    ASSERT_EQ(j["events_by_level"].size(), 14u);
    EXPECT_EQ(j["events_by_level"][0], (nlohmann::json{{"from", 99}, {"to", 95}, {"events", 0}}));
    // Bands step down by 5 from 99, so band 2 runs from 89 to 85 and holds every fall's low of 87.
    EXPECT_EQ(j["events_by_level"][2], (nlohmann::json{{"from", 89}, {"to", 85}, {"events", 12}}));
    EXPECT_EQ(j["events_by_level"][13]["to"], 30);
    ASSERT_EQ(j["time_below_level"].size(), 14u);
    EXPECT_EQ(j["time_below_level"][0]["level"], 100);
    EXPECT_DOUBLE_EQ(j["time_below_level"][0]["pct"].get<double>(), 100.0);
    // Entry 2 is level 90; each fall spends 89, 88 and 87 below it, and 3 s × 12 = 36 s, which is
    // 1 % of the hour.
    EXPECT_DOUBLE_EQ(j["time_below_level"][2]["pct"].get<double>(), 36 * 100.0 / 3600);
    EXPECT_EQ(j["time_below_level"][13]["level"], 35);

    ASSERT_EQ(j["desat_events"].size(), 12u);
    // The first event starts at 289, one second before the first falling sample at 290.
    EXPECT_EQ(
        j["desat_events"][0],
        (nlohmann::json{{"start", 289}, {"length", 10}, {"start_value", 97}, {"end_value", 87}}));
    EXPECT_EQ(j["pulse_events"], nlohmann::json::array());
}

TEST(CliInfo, StandardFiguresHonourExclusions) {
    TempDir dir;
    const fs::path file = MakeHour(dir);
    // Each fall k of MakeHour: 96 at 300 k + 290 is A, the fall reaches 87 at + 299, the 97
    // after it recovers at C - A = 10, so D = C = 300 (k + 1). The last fall has no recovery
    // before the end of the run: 11 desaturations in one valid hour.
    const RunResult whole = RunCli({"info", "--json", file.string()});
    // ordered_json keeps keys in printed order, so this list checks the order of the standard
    // block, which the sorted json below cannot.
    const auto ordered = nlohmann::ordered_json::parse(whole.out);
    std::vector<std::string> keys;
    for (const auto& item : ordered["standard"].items())
        keys.push_back(item.key());
    auto j = Json(whole)["standard"];
    EXPECT_EQ(keys, (std::vector<std::string>{"valid_hours", "spo2_mean", "spo2_nadir",
                                              "spo2_nadir_at", "t90_min", "t90_pct", "t88_min",
                                              "t88_pct", "pulse_mean", "pulse_min", "pulse_max",
                                              "odi3", "odi4", "odi3_events", "odi4_events"}));
    EXPECT_DOUBLE_EQ(j["valid_hours"].get<double>(), 1.0);
    EXPECT_NEAR(j["spo2_mean"].get<double>(), (3480 * 97 + 12 * 915) / 3600.0, 1e-12);
    EXPECT_EQ(j["spo2_nadir"], 87);
    EXPECT_EQ(j["spo2_nadir_at"], 299);
    // t90 counts 3 seconds per fall, 36 s = 0.6 min and 1 % of the hour; t88 counts only the 87s,
    // 12 s = 0.2 min.
    EXPECT_DOUBLE_EQ(j["t90_min"].get<double>(), 0.6);
    EXPECT_DOUBLE_EQ(j["t90_pct"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(j["t88_min"].get<double>(), 0.2);
    EXPECT_DOUBLE_EQ(j["pulse_mean"].get<double>(), 60.0);
    EXPECT_EQ(j["pulse_max"], 60);
    // Both thresholds count the same 11 falls because each drops 9 points from its start.
    EXPECT_DOUBLE_EQ(j["odi3"].get<double>(), 11.0);
    EXPECT_DOUBLE_EQ(j["odi4"].get<double>(), 11.0);
    ASSERT_EQ(j["odi4_events"].size(), 11u);
    // For fall k = 1, the event starts at 590, reaches 87 at 599, recovers at 600 and has depth 96
    // - 87 = 9.
    EXPECT_EQ(j["odi4_events"][1],
              (nlohmann::json{{"start", 590}, {"nadir_at", 599}, {"end", 600}, {"depth", 9}}));
    EXPECT_EQ(j["odi3_events"], j["odi4_events"]);

    // The first two falls excluded: 9 desaturations in 3000 valid seconds.
    j = Json(RunCli({"info", "--json", "--exclude", "0:600", file.string()}))["standard"];
    EXPECT_DOUBLE_EQ(j["valid_hours"].get<double>(), 3000 / 3600.0);
    // The first nadir left in valid time is fall 2's, at 899.
    EXPECT_EQ(j["spo2_nadir_at"], 899);
    EXPECT_DOUBLE_EQ(j["t90_pct"].get<double>(), 1.0);
    // 9 events over 5/6 of an hour give 10.8 per hour.
    EXPECT_DOUBLE_EQ(j["odi4"].get<double>(), 9 / (3000 / 3600.0));
    EXPECT_EQ(j["odi4_events"][0]["start"], 890);

    const RunResult text = RunCli({"info", file.string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The text report prints the same ODI with one decimal.
    EXPECT_NE(text.out.find("ODI 4% (per hour)                      11.0"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Desaturations of 3% (start, nadir at, end, depth):\n  290, 299, "
                            "300, 9\n"),
              std::string::npos)
        << text.out;
}

TEST(CliInfo, ExclusionsAndParametersApplyInOrder) {
    TempDir dir;
    const fs::path file = MakeHour(dir);
    // The second range overlaps the first and so removes part of it again.
    const RunResult r =
        RunCli({"info", "--json", "--exclude", "3000:600", "--exclude", "3100:100",
                "--criteria-level", "90", "--desat-duration", "12", "--pulse-change", "3",
                "--pulse-duration", "5", "--desat-drop", "5", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = Json(r);
    // The first range covers 3000..3599, and the overlapping second takes 3100..3199 out of it,
    // leaving 3000..3099 and 3200..3599.
    EXPECT_EQ(j["excluded"], (nlohmann::json{{3000, 100}, {3200, 400}}));
    // Each option is reported whatever its place on the command line.
    EXPECT_EQ(j["parameters"], (nlohmann::json{{"desat_drop", 5},
                                               {"desat_duration", 12},
                                               {"criteria_level", 90},
                                               {"pulse_change", 3},
                                               {"pulse_duration", 5}}));
    EXPECT_EQ(j["desat"]["events"], 0); // falls of 10 s are shorter than 12 s
    // 500 excluded seconds out of 3600 give about 13.9 %.
    EXPECT_NEAR(j["desat"]["artifact_pct"].get<double>(), 500 * 100.0 / 3600, 1e-12);
    EXPECT_EQ(j["spo2"]["events_below_criteria"], 0);
    EXPECT_TRUE(j["spo2"]["avg_low_below_criteria"].is_null());
    // The minimum stays at the falls' low of 87 although no event qualifies.
    EXPECT_EQ(j["spo2"]["minimum"], 87);
}

TEST(CliInfo, TextShowsDashesForFiguresThatAreNotAvailable) {
    TempDir dir;
    // A recording with no samples. Figures that would divide by zero print as dashes in text and
    // null in JSON, and the run still succeeds.
    WriteBytes(dir / "empty.spoR", testfiles::MakeRecording(664, 0, {}));
    const RunResult r = RunCli({"info", (dir / "empty.spoR").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Basal SpO2(%)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("----"), std::string::npos) << r.out;
    const auto j = Json(RunCli({"info", "--json", (dir / "empty.spoR").string()}));
    for (const char* kind : {"desat", "pulse"}) {
        EXPECT_TRUE(j[kind]["index"].is_null());
        EXPECT_TRUE(j[kind]["artifact_pct"].is_null());
        EXPECT_TRUE(j[kind]["adjusted_index"].is_null());
    }
    EXPECT_TRUE(j["spo2"]["basal"].is_null());
    EXPECT_TRUE(j["time_below_level"][0]["pct"].is_null());
    // valid_hours is a plain 0, while the figures derived from it are null.
    EXPECT_EQ(j["standard"]["valid_hours"], 0.0);
    EXPECT_TRUE(j["standard"]["spo2_mean"].is_null());
    EXPECT_TRUE(j["standard"]["odi4"].is_null());
}

TEST(CliInfo, OldFileIsReadWithoutBeingTouched) {
    TempDir dir;
    // An old-format .spo built with record size 6; info must read it and leave its bytes as they
    // were.
    const std::string old = testfiles::MakeRecording(344, 20, testfiles::Pattern(20), 6);
    WriteBytes(dir / "old.spo", old);
    const RunResult r = RunCli({"info", "--json", (dir / "old.spo").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = Json(r);
    EXPECT_EQ(j["record_size"], 6);
    // Reported as 664 although 344 was passed to MakeRecording.
    EXPECT_EQ(j["header"]["size"], 664);
    EXPECT_EQ(j["header"]["samples"], 20);
    EXPECT_EQ(ReadBytes(dir / "old.spo"), old);
}

TEST(CliInfo, FileErrorsExitOneWithTheProgramsMessage) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The first case's header promises 5 samples but only 4 follow; the second has a negative
    // count.
    const Case cases[] = {
        {"broken.spoR", testfiles::MakeRecording(664, 5, testfiles::Pattern(4)),
         "Data file broken."},
        {"negative.spoR", testfiles::MakeRecording(664, -1, {}), "Data file broken."},
        {"format.spo", testfiles::MakeRecording(664, 5, testfiles::Pattern(5), 2, 500),
         "File format error, can not open this file!"},
        {"empty.spo", "", "File format error, can not open this file!"},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        const RunResult r = RunCli({"info", "--json", (dir / c.name).string()});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        // A failed read must neither rewrite nor truncate the file.
        EXPECT_EQ(ReadBytes(dir / c.name), c.bytes) << c.name;
    }
    const RunResult missing = RunCli({"info", (dir / "missing.spoR").string()});
    EXPECT_EQ(missing.exitCode, 1);
    // The reason is the system's error text for a missing file.
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

TEST(CliInfo, HugeCountsAndNamedPipesEndWithAReasonInsteadOfTakingTheMachine) {
    TempDir dir;
    // 2 GiB, sparse, with the header's count matching its length.
    WriteBytes(dir / "huge.spoR", testfiles::MakeRecording(664, (1 << 30) - 332, {}));
    fs::resize_file(dir / "huge.spoR", std::uintmax_t(1) << 31);
    // A named pipe with no writer: opening it for reading blocks, so the program must reject it
    // before it tries to read.
    ASSERT_EQ(::mkfifo((dir / "pipe.spoR").c_str(), 0644), 0);
    const struct {
        const char* name;
        const char* err;
    } cases[] = {
        {"huge.spoR", "Data file broken."},
        {"pipe.spoR", "Not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        testsupport::ChildProcess child({OXALUNE_CLI, "info", path});
        EXPECT_EQ(child.Wait(10000), 1) << c.name; // -1: still running after 10 s, or killed
        // All of stderr is one line: the path, a colon and the reason.
        EXPECT_EQ(child.Stderr(), path + ": " + c.err + "\n");
    }
}

TEST(CliInfo, UsageErrorsExitTwo) {
    TempDir dir;
    const std::string file = MakeHour(dir).string();
    // A missing file argument, malformed or out-of-range exclusions, bad numbers and unknown
    // options all count as usage errors.
    const std::vector<std::vector<std::string>> cases = {
        {"info"},
        {"info", "--exclude", "12", file},
        {"info", "--exclude", "-1:5", file},
        {"info", "--exclude", "3:0", file},
        {"info", "--exclude", "a:b", file},
        {"info", "--desat-drop", "-1", file},
        {"info", "--criteria-level", "x", file},
        {"info", "--no-such-option", file},
    };
    for (const auto& args : cases) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[1];
        EXPECT_FALSE(r.err.empty()) << args[1];
    }
    const RunResult help = RunCli({"info", "--help"});
    // --help succeeds and prints the options on stdout.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--exclude"), std::string::npos);
}
