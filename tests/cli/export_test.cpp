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
using clitest::Run;
using testutil::ReadBytes;
using testutil::TempDir;
using testutil::WriteBytes;

namespace {

// One hour: SpO2 97 with a fall to 87 every five minutes (the last one down to 86), pulse 60,
// saved with a person header through the program's own writer.
fs::path MakeHour(const TempDir& dir) {
    CSampleStore store;
    for (int event = 0; event < 12; ++event) {
        for (int i = 0; i < 290; ++i)
            store.AppendSample(60, 97);
        for (int v = 96; v >= 87; --v)
            store.AppendSample(60, static_cast<std::uint8_t>(v - (event == 11 && v == 87)));
    }
    RecordingHeader header;
    header.name = u"Zo\u00eb";
    header.sex = RecordingHeader::kSexFemale;
    header.age = 44;
    header.comments = u"first night";
    const fs::path base = recording::SaveRecording(store, header, "hour", dir / "Data");
    return base.string() + ".spoR";
}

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
    const std::string edfPath = (dir / "Zo\xC3\xAB night.edf").string();
    const std::string csvPath = (dir / "night.csv").string();
    const std::vector<std::string> analysis{"--exclude", "1700:200", "--desat-drop", "11"};

    std::vector<std::string> args{"export", "--edf", edfPath, "--csv", csvPath};
    args.insert(args.end(), analysis.begin(), analysis.end());
    args.push_back(file.string());
    const clitest::Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, edfPath + "\n" + csvPath + "\n");
    EXPECT_EQ(r.err, "");

    // The same events as info finds with the same options.
    std::vector<std::string> infoArgs{"info", "--json"};
    infoArgs.insert(infoArgs.end(), analysis.begin(), analysis.end());
    infoArgs.push_back(file.string());
    const clitest::Result info = Run(infoArgs);
    ASSERT_EQ(info.status, 0) << info.err;
    std::vector<testedf::Annotation> expected;
    for (const auto& e : nlohmann::json::parse(info.out)["desat_events"])
        expected.push_back({e["start"].get<long long>(), e["length"].get<long long>(),
                            "SpO2 desaturation"});
    // With a drop of 11 only the last fall (97 to 86) is an event.
    ASSERT_EQ(expected, (std::vector<testedf::Annotation>{{3589, 10, "SpO2 desaturation"}}));

    const testedf::EdfContents edf = testedf::ReadEdf(edfPath);
    ASSERT_EQ(edf.openResult, 0);
    EXPECT_EQ(Named(edf, "SpO2 desaturation"), expected);
    EXPECT_EQ(Named(edf, "Artifact"), (std::vector<testedf::Annotation>{{1700, 200, "Artifact"}}));
    EXPECT_EQ(Named(edf, "Comments: first night").size(), 1u);
    EXPECT_EQ(edf.recordingAdditional, "desat=11%/10s pulse=6bpm/8s");
    EXPECT_EQ(testedf::Trimmed(edf.rawPatient), "X F X Zoe age=44");
    ASSERT_EQ(edf.spo2.size(), 3600u);
    EXPECT_EQ(edf.spo2[1795], 91) << "excluded seconds keep their values";

    const std::string csv = ReadBytes(csvPath);
    EXPECT_EQ(csv.rfind("\"SPO2\",\"PULSE\"\r\n\"97\",\"60\"\r\n", 0), 0u);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3601);
}

TEST(CliExport, NeverReplacesAFileWithoutForce) {
    TempDir dir;
    const fs::path file = MakeHour(dir);
    const std::string recording = ReadBytes(file);
    const fs::path out = dir / "out.edf";
    WriteBytes(out, "old");

    clitest::Result r = Run({"export", "--edf", out.string(), file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(out), "old");

    // Also when only the CSV is in the way: nothing is written.
    const fs::path fresh = dir / "fresh.edf";
    r = Run({"export", "--edf", fresh.string(), "--csv", out.string(), file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(fresh));

    r = Run({"export", "--force", "--edf", out.string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out.string() + "\n");
    EXPECT_EQ(testedf::ReadEdf(out.string()).openResult, 0);

    // Not even with --force over the recording itself.
    r = Run({"export", "--force", "--edf", file.string(), file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ReadBytes(file), recording);
}

TEST(CliExport, InputOrOutputProblemsExitOneWithTheReason) {
    TempDir dir;
    const fs::path good = MakeHour(dir);
    WriteBytes(dir / "garbage.spoR", "not a recording at all");
    WriteBytes(dir / "empty.spoR", testfiles::MakeRecording(664, 0, {}));
    struct Case {
        const char* what;
        fs::path input;
        fs::path output;
        std::string message; // part of what stderr must say
    };
    const Case cases[] = {
        {"missing input", dir / "missing.spoR", dir / "a.edf", "missing.spoR"},
        {"not a recording", dir / "garbage.spoR", dir / "b.edf", "garbage.spoR"},
        {"empty recording", dir / "empty.spoR", dir / "c.edf", "no samples"},
        {"folder is a file", good, good / "d.edf", (good / "d.edf").string()},
        {"folder missing", good, dir / "nowhere" / "e.edf", (dir / "nowhere").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const clitest::Result r = Run({"export", "--edf", c.output.string(), c.input.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(c.output));
    }
}
