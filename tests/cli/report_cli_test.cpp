/*
 * Drives the report command of the built program and checks the files it writes with tools found
 * on the test machine. pdfinfo, pdftoppm, pdffonts and pdftotext read the PDFs, and PngSize reads
 * PNG headers. Each ReportCommand test works in a folder named after the process id, created empty
 * before the test and removed after it, with the display variables cleared for the child. The
 * checks cover embedded fonts, page sizes and counts, quiet output for long recordings, exit codes
 * and full disks. They also check that every figure on the oximetry page matches info --json for
 * the same analysis options.
 */
#include "../support/conditions.h"
#include "../support/recording_files.h"
#include "cli_run.h"
#include "recording/recording_header.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// OXALUNE_TEST_DATA is the folder of stored test recordings; most tests here report on this night.
const std::string kFixture = std::string(OXALUNE_TEST_DATA) + "/report_night.spoR";

/// Output of a shell command (tools of the test machine: pdftoppm, pdffonts, pdfinfo).
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    // The unique_ptr closes the pipe if reading throws; release() below hands it to the explicit
    // pclose so it is not closed twice.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 512> buffer{};
    // fgets reads at most 511 characters at a time, and longer lines arrive in pieces that
    // concatenate back unchanged.
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    // rc is the raw wait status from pclose, or -1 when popen failed; 0 means the tool exited with
    // 0.
    const int rc = pipe ? pclose(pipe.release()) : -1;
    if (status)
        *status = rc;
    return out;
}

/// Width and height from a PNG file's header; 0 x 0 when it is not a PNG.
std::pair<int, int> PngSize(const fs::path& path) {
    const std::string bytes = clitest::Slurp(path.string());
    // A PNG starts with one byte and then PNG. Its IHDR chunk stores width and height as
    // big-endian 32-bit numbers at offsets 16 and 20, so 24 bytes are needed.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto be32 = [&bytes](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

struct ReportCommand : ::testing::Test {
    // One folder per test process: several checkouts may run these tests at the same time.
    fs::path dir = fs::temp_directory_path() / ("oxalune_cli_report_" + std::to_string(::getpid()));
    void SetUp() override {
        // Reports are drawn without a display.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Clears anything left by an earlier process that had the same id.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

} // namespace

TEST_F(ReportCommand, WritesAPdfWithEmbeddedFonts) {
    const fs::path pdf = dir / "r.pdf";
    const auto run =
        clitest::Run({"report", "--type", "oximetry", "--out", pdf.string(), kFixture});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, pdf.string() + "\n");

    int status = -1;
    // pdfinfo pads its labels, so the page count is matched with that exact spacing.
    EXPECT_NE(Shell("pdfinfo '" + pdf.string() + "'", &status).find("Pages:           1"),
              std::string::npos);
    // For one page pdftoppm writes page-1.png; A4 at 20 dpi is about 165 pixels wide, so more than
    // 100 shows a real render.
    Shell("pdftoppm -r 20 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(PngSize(dir / "page-1.png").first, 100);

    const std::string fonts = Shell("pdffonts '" + pdf.string() + "'");
    int listed = 0;
    std::istringstream lines(fonts);
    std::string line;
    // Each row after pdffonts' two heading lines is one font, and its emb column must read yes.
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.empty())
            continue; // the heading lines
        ++listed;
        EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
    }
    // At least two fonts must be listed, so an empty table cannot pass.
    EXPECT_GE(listed, 2) << fonts;
}

TEST_F(ReportCommand, LongRecordingsReportQuietly) {
    // Whole nights with brief dropouts: the graphic summary draws many short pieces of trace.
    for (const int hours : {8, 24}) {
        RecordingHeader header;
        // The header's count matches the generated samples: 28800 for 8 h and 86400 for 24 h.
        header.sampleCount = hours * 3600;
        header.startTime = u"03/05/24 22:07:09";
        const std::string bytes =
            testfiles::RecordingBytes(header, testfiles::NightWithDropouts(hours * 3600));
        const fs::path file = dir / ("night" + std::to_string(hours) + ".spoR");
        std::ofstream(file, std::ios::binary) << bytes;
        for (const char* type : {"summary", "oximetry"}) {
            const fs::path pdf = dir / (std::string(type) + ".pdf");
            const auto run =
                clitest::Run({"report", "--type", type, "--out", pdf.string(), file.string()});
            EXPECT_EQ(run.status, 0) << hours << " h " << type;
            // Any stderr output fails the test; the message shows only its first line to keep
            // floods of warnings short.
            EXPECT_TRUE(run.err.empty())
                << hours << " h " << type << ": " << run.err.substr(0, run.err.find('\n'));
            EXPECT_EQ(run.out, pdf.string() + "\n");
        }
    }
}

TEST_F(ReportCommand, PngPagesAndPageSelection) {
    // A4 at 150 dpi unless asked otherwise.
    const fs::path png = dir / "strip.png";
    ASSERT_EQ(clitest::Run({"report", "--type", "strip", "--mono", "--out", png.string(), kFixture})
                  .status,
              0);
    // A4 is 8.27 by 11.69 inches, which gives 1240 by 1754 pixels at 150 dpi and 827 by 1169 at
    // 100.
    EXPECT_EQ(PngSize(png), std::make_pair(1240, 1754));
    ASSERT_EQ(clitest::Run(
                  {"report", "--type", "summary", "--dpi", "100", "--out", png.string(), kFixture})
                  .status,
              0);
    EXPECT_EQ(PngSize(png), std::make_pair(827, 1169));

    // The full study report of 7260 samples with a 600-sample span has 5 pages.
    const fs::path full = dir / "full.png";
    const auto all = clitest::Run(
        {"report", "--type", "full", "--length", "600", "--all", "--out", full.string(), kFixture});
    ASSERT_EQ(all.status, 0) << all.err;
    for (int page = 1; page <= 5; ++page)
        EXPECT_EQ(PngSize(dir / ("full-" + std::to_string(page) + ".png")).first, 1240) << page;
    // With --all and a PNG output, each page gets its own file numbered from 1, and a sixth must
    // not appear.
    EXPECT_FALSE(fs::exists(dir / "full-6.png"));

    const fs::path pdf = dir / "full.pdf";
    ASSERT_EQ(clitest::Run({"report", "--type", "full", "--from", "600", "--length", "600", "--all",
                            "--out", pdf.string(), kFixture})
                  .status,
              0);
    // The same report as a PDF, starting at sample 600, must also have 5 pages.
    EXPECT_NE(Shell("pdfinfo '" + pdf.string() + "'").find("Pages:           5"),
              std::string::npos);

    // --page picks one page of a multi-page report, here the last of five.
    const auto page = clitest::Run({"report", "--type", "full", "--length", "600", "--page", "5",
                                    "--out", png.string(), kFixture});
    EXPECT_EQ(page.status, 0) << page.err;
}

TEST_F(ReportCommand, ExitCodes) {
    const std::string out = (dir / "x.pdf").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 is for a missing input or output folder. Status 2 is for an unknown or missing
    // type, a page the summary lacks, page 0, an extension that is neither PDF nor PNG, a negative
    // length or a missing recording argument.
    const Case cases[] = {
        {{"report", "--type", "summary", "--out", out, (dir / "missing.spoR").string()}, 1},
        {{"report", "--type", "summary", "--out", (dir / "no" / "dir.pdf").string(), kFixture}, 1},
        {{"report", "--type", "weekly", "--out", out, kFixture}, 2},
        {{"report", "--out", out, kFixture}, 2},
        {{"report", "--type", "summary", "--page", "2", "--out", out, kFixture}, 2},
        {{"report", "--type", "summary", "--page", "0", "--out", out, kFixture}, 2},
        {{"report", "--type", "summary", "--out", (dir / "x.txt").string(), kFixture}, 2},
        {{"report", "--type", "strip", "--length", "-5", "--out", out, kFixture}, 2},
        {{"report", "--type", "summary", "--out", out}, 2},
    };
    for (const Case& c : cases) {
        const auto run = clitest::Run(c.args);
        // The last argument tells the cases apart in a failure message.
        EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
        // Each failure must explain itself on stderr.
        EXPECT_FALSE(run.err.empty()) << c.args.back();
    }
    // A file that is not a recording.
    const fs::path bogus = dir / "bogus.spoR";
    std::ofstream(bogus) << "not a recording";
    const auto run = clitest::Run({"report", "--type", "summary", "--out", out, bogus.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("File format error"), std::string::npos) << run.err;
}

TEST_F(ReportCommand, FullDiskLeavesNoHalfWrittenReport) {
    testutil::SmallTmpfs tmpfs;
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path kept = tmpfs.Path() / "kept.pdf";
    std::ofstream(kept) << "an earlier report";
    // Fill takes the remaining space, so every report write fails with No space left on device.
    tmpfs.Fill();
    // A new PDF, an existing PDF and a new PNG: none may be left half written, and the existing
    // file must keep its content.
    for (const char* name : {"new.pdf", "kept.pdf", "page.png"}) {
        const auto run = clitest::Run(
            {"report", "--type", "summary", "--out", (tmpfs.Path() / name).string(), kFixture});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
    EXPECT_EQ(clitest::Slurp(kept.string()), "an earlier report");
    EXPECT_FALSE(fs::exists(tmpfs.Path() / "new.pdf"));
    EXPECT_FALSE(fs::exists(tmpfs.Path() / "page.png"));
}

namespace {

/// "%.1f" of a JSON number, "----" for null.
std::string Figure(const nlohmann::json& value, bool whole = false) {
    // Null becomes ----, the text report's mark for a missing figure; whole prints 12 as 12,
    // otherwise 12 prints as 12.0.
    if (value.is_null())
        return "----";
    char buffer[32];
    if (whole)
        std::snprintf(buffer, sizeof(buffer), "%d", value.get<int>());
    else
        std::snprintf(buffer, sizeof(buffer), "%.1f", value.get<double>());
    return buffer;
}

} // namespace

TEST_F(ReportCommand, PrintedFiguresMatchInfo) {
    // Shared by report and info: 300 s are excluded, the drop and pulse duration change, and
    // criteria 90 relabels rows such as Time(min) < 90%.
    const std::vector<std::string> analysis{"--exclude",    "1000:300", "--criteria-level", "90",
                                            "--desat-drop", "3",        "--pulse-duration", "6"};
    std::vector<std::string> args{"report", "--type", "oximetry", "--out",
                                  (dir / "o.pdf").string()};
    args.insert(args.end(), analysis.begin(), analysis.end());
    args.push_back(kFixture);
    ASSERT_EQ(clitest::Run(args).status, 0);
    std::vector<std::string> infoArgs{"info", "--json"};
    infoArgs.insert(infoArgs.end(), analysis.begin(), analysis.end());
    infoArgs.push_back(kFixture);
    const auto info = clitest::Run(infoArgs);
    ASSERT_EQ(info.status, 0) << info.err;
    const auto j = nlohmann::json::parse(info.out);

    // The page's text, laid out as printed: the three tables side by side on each line.
    const std::string page = Shell("pdftotext -layout '" + (dir / "o.pdf").string() + "' -");
    // The first one or two figures after a row label (before the level tables on the right).
    auto figures = [&page](const std::string& label) {
        // Takes the rest of the label's line and reads up to three tokens. In Basal SpO2(%) 95.3
        // 99 - 95 the third token is -, so only 95.3 belongs to the row. In Total Events 12 0 99 -
        // 95 it is 99, so 12 and 0 are kept.
        const std::size_t at = page.find(label + " ");
        std::vector<std::string> found;
        // A missing label yields an empty list, which fails the comparison below.
        if (at == std::string::npos)
            return found;
        std::istringstream line(
            page.substr(at + label.size(), page.find('\n', at) - at - label.size()));
        std::string token;
        while (line >> token && found.size() < 3)
            found.push_back(token);
        if (found.size() == 3 && found[2] == "-") // "NN - NN" of the level table follows
            found.resize(1);
        else
            found.resize(std::min<std::size_t>(found.size(), 2));
        return found;
    };
    using Row = std::pair<std::string, std::vector<std::string>>;
    // Each row lists the desaturation figure then the pulse figure, or a single SpO2 or pulse-rate
    // figure, formatted as the page prints it.
    const Row rows[] = {
        {"Total Events", {Figure(j["desat"]["events"], true), Figure(j["pulse"]["events"], true)}},
        {"Time In Events(min)",
         {Figure(j["desat"]["time_in_events_min"]), Figure(j["pulse"]["time_in_events_min"])}},
        {"Avg. Event Dur.(sec)",
         {Figure(j["desat"]["avg_event_duration_s"]), Figure(j["pulse"]["avg_event_duration_s"])}},
        {"Index (1/hr)", {Figure(j["desat"]["index"]), Figure(j["pulse"]["index"])}},
        {"% Artifact", {Figure(j["desat"]["artifact_pct"]), Figure(j["pulse"]["artifact_pct"])}},
        {"Adjusted Index (1/hr)",
         {Figure(j["desat"]["adjusted_index"]), Figure(j["pulse"]["adjusted_index"])}},
        {"Basal SpO2(%)", {Figure(j["spo2"]["basal"])}},
        {"Time(min) < 90%", {Figure(j["spo2"]["time_below_criteria_min"])}},
        {"Events < 90%", {Figure(j["spo2"]["events_below_criteria"], true)}},
        {"Minimum SpO2(%)", {Figure(j["spo2"]["minimum"], true)}},
        {"Avg. Low SpO2(%)", {Figure(j["spo2"]["avg_low"])}},
        {"Avg. Low SpO2 < 90%", {Figure(j["spo2"]["avg_low_below_criteria"])}},
        {"Avg Pulse Rate(bpm)", {Figure(j["pulse_rate"]["average"])}},
        {"Low Pulse Rate(bpm)", {Figure(j["pulse_rate"]["lowest"], true)}},
    };
    for (const auto& [label, expected] : rows)
        EXPECT_EQ(figures(label), expected) << label;

    // Events by level and time below level, row by row.
    const std::regex levelRow(R"((\d+) - (\d+)\s+(\d+)\s+(\d+)\s+(\S+))");
    std::vector<std::smatch> matches;
    for (std::sregex_iterator it(page.begin(), page.end(), levelRow), end; it != end; ++it)
        matches.push_back(*it);
    // Fourteen bands as in info; any other count means the layout was misread.
    ASSERT_EQ(matches.size(), 14u) << page;
    for (std::size_t i = 0; i < 14; ++i) {
        const auto& byLevel = j["events_by_level"][i];
        const auto& below = j["time_below_level"][i];
        // Group 2 (to) is not compared; from, the event count, the level and the percent are.
        EXPECT_EQ(std::stoi(matches[i][1]), byLevel["from"].get<int>());
        EXPECT_EQ(std::stoi(matches[i][3]), byLevel["events"].get<int>()) << i;
        EXPECT_EQ(std::stoi(matches[i][4]), below["level"].get<int>());
        EXPECT_EQ(matches[i][5].str(), Figure(below["pct"])) << i;
    }
    // The parameters the analysis used are the ones stated.
    EXPECT_NE(page.find("at least 3% for a minimum duration of 10 seconds"), std::string::npos);
    EXPECT_NE(page.find("at least 6 bpm for a minimum duration of 6 seconds"), std::string::npos);
    // The fixture's 7260 samples less the 300 excluded seconds leave 6960 s, printed as 01:56:00.
    EXPECT_NE(page.find("Analysed : 01:56:00"), std::string::npos);
}
