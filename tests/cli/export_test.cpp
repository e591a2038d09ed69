/*
 * Checks the export command end to end by running the built program on a one-hour recording saved
 * through the program's own writer. The first test cross-checks the EDF annotations against the
 * desaturation events that info reports for the same analysis options, and checks the CSV layout.
 * The others check three things: an existing file is never replaced without --force, the input is
 * never replaced even with it, and input or output problems exit with status 1 and leave no output
 * file.
 */
#include "../support/edf_read_back.h"
#include "../support/recording_files.h"
#include "../support/temp_dir.h"
#include "cli_run.h"
#include "recording/recording_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testutil::ReadBytes;
using testutil::TempDir;
using testutil::WriteBytes;

namespace {

// The twelve-event hour of the example person, saved through the program's own writer.
fs::path MakeHour(const TempDir& dir) {
    const CSampleStore store = testfiles::TwelveEventHour();
    RecordingHeader header = testfiles::ExamplePerson();
    // The returned path has no extension, so .spoR is appended to name the file that was written.
    const fs::path base = recording::SaveRecording(store, header, "hour", dir / "Data").path;
    return base.string() + ".spoR";
}

// Keeps the annotations whose text matches exactly, in the order the EDF holds them, so comparing
// the result also checks that order.
std::vector<testedf::Annotation> Named(const testedf::EdfContents& edf, const std::string& text) {
    std::vector<testedf::Annotation> list;
    for (const auto& a : edf.annotations)
        if (a.text == text)
            list.push_back(a);
    return list;
}

} // namespace

TEST(CliExport, WritesEdfAndCsvAnalysedAsInfoAndPrintsThePaths) {
    TempDir dir;
    const fs::path file = MakeHour(dir);
    // The EDF name holds escaped non-ASCII bytes and a space; stdout must repeat it byte for byte.
    const std::string edfPath = (dir / "Zo\xC3\xAB night.edf").string();
    const std::string csvPath = (dir / "night.csv").string();
    // Shared by export and info so both analyse with the exclusion 1700..1899 and a 5-point drop.
    const std::vector<std::string> analysis{"--exclude", "1700:200", "--desat-drop", "5"};

    std::vector<std::string> args{"export", "--edf", edfPath, "--csv", csvPath};
    args.insert(args.end(), analysis.begin(), analysis.end());
    args.push_back(file.string());
    const clitest::Result r = clitest::Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The paths are printed EDF first, then CSV, one per line.
    EXPECT_EQ(r.out, edfPath + "\n" + csvPath + "\n");
    EXPECT_EQ(r.err, "");

    // The same events as info finds with the same options.
    std::vector<std::string> infoArgs{"info", "--json"};
    infoArgs.insert(infoArgs.end(), analysis.begin(), analysis.end());
    infoArgs.push_back(file.string());
    const clitest::Result info = clitest::Run(infoArgs);
    ASSERT_EQ(info.status, 0) << info.err;
    std::vector<testedf::Annotation> expected;
    const nlohmann::json infoJson = nlohmann::json::parse(info.out);
    // Each desaturation from info becomes the annotation the EDF must carry: the same start and
    // length in seconds, under a fixed text.
    for (const auto& e : infoJson["desat_events"])
        expected.push_back(
            {e["start"].get<long long>(), e["length"].get<long long>(), "SpO2 desaturation"});
    // The fall at 1790 lies in the excluded range.
    ASSERT_EQ(expected.size(), 11u);

    const testedf::EdfContents edf = testedf::ReadEdf(edfPath);
    ASSERT_EQ(edf.openResult, 0);
    EXPECT_EQ(Named(edf, "SpO2 desaturation"), expected);
    // The exclusion appears as one Artifact annotation with the start and length given on the
    // command line.
    EXPECT_EQ(Named(edf, "Artifact"), (std::vector<testedf::Annotation>{{1700, 200, "Artifact"}}));
    EXPECT_EQ(Named(edf, "Comments: first night, \xE2\x82\xAC").size(), 1u);
    // desat=5% comes from --desat-drop, while 10s, 6bpm and 8s are the defaults info reports for
    // duration, pulse change and pulse duration.
    EXPECT_EQ(edf.recordingAdditional, "desat=5%/10s pulse=6bpm/8s");
    EXPECT_EQ(testedf::Trimmed(edf.rawPatient),
              "X F X Zoe_Example age=44 height=170cm weight=65kg");
    ASSERT_EQ(edf.spo2.size(), 3600u);
    // Sample 1795 lies in the fall that starts at 96 at 1790 and drops a point a second, so it
    // reads 96 - 5 = 91.
    EXPECT_EQ(edf.spo2[1795], 91) << "excluded seconds keep their values";

    const std::string csv = ReadBytes(csvPath);
    // rfind from position 0 can only match at the start, so the CSV must begin with the quoted
    // header and the first sample, with CRLF line ends.
    EXPECT_EQ(csv.rfind("\"SPO2\",\"PULSE\"\r\n\"97\",\"60\"\r\n", 0), 0u);
    // One header line plus one line for each of the 3600 samples.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3601);
}

TEST(CliExport, NeverReplacesAFileWithoutForce) {
    TempDir dir;
    const fs::path file = MakeHour(dir);
    const std::string recording = ReadBytes(file);
    const fs::path out = dir / "out.edf";
    WriteBytes(out, "old");

    clitest::Result r = clitest::Run({"export", "--edf", out.string(), file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // A refused export leaves the existing file's contents untouched.
    EXPECT_EQ(ReadBytes(out), "old");

    // Also when only the CSV is in the way: nothing is written.
    const fs::path fresh = dir / "fresh.edf";
    // Only the CSV target exists here; exit 2 with no EDF created shows that every target is
    // checked before anything is written.
    r = clitest::Run({"export", "--edf", fresh.string(), "--csv", out.string(), file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(fresh));

    r = clitest::Run({"export", "--force", "--edf", out.string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out.string() + "\n");
    EXPECT_EQ(testedf::ReadEdf(out.string()).openResult, 0);

    // Not even with --force over the recording itself.
    r = clitest::Run({"export", "--force", "--edf", file.string(), file.string()});
    EXPECT_EQ(r.status, 2);
    // Compared with the bytes read before any export ran.
    EXPECT_EQ(ReadBytes(file), recording);
}

TEST(CliExport, InputOrOutputProblemsExitOneWithTheReason) {
    TempDir dir;
    const fs::path good = MakeHour(dir);
    WriteBytes(dir / "garbage.spoR", "not a recording at all");
    // A header with a sample count of zero, which export must reject with a no-samples reason.
    WriteBytes(dir / "empty.spoR", testfiles::MakeRecording(664, 0, {}));
    struct Case {
        const char* what;
        fs::path input;
        fs::path output;
        std::string message; // part of what stderr must say
    };
    // Each case writes to its own output name, so a file left by one case cannot decide another
    // case's exists check. In the fourth case, the output folder is the recording file itself.
    const Case cases[] = {
        {"missing input", dir / "missing.spoR", dir / "a.edf", "missing.spoR"},
        {"not a recording", dir / "garbage.spoR", dir / "b.edf", "garbage.spoR"},
        {"empty recording", dir / "empty.spoR", dir / "c.edf", "no samples"},
        {"folder is a file", good, good / "d.edf", (good / "d.edf").string()},
        {"folder missing", good, dir / "nowhere" / "e.edf", (dir / "nowhere").string()},
    };
    for (const Case& c : cases) {
        // Labels any failure in this iteration with the case's name.
        SCOPED_TRACE(c.what);
        const clitest::Result r =
            clitest::Run({"export", "--edf", c.output.string(), c.input.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(c.output));
    }
}
