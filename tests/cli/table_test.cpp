/*
 * Runs the command-line program's table subcommand on recordings built in temporary folders and
 * checks its rows, column order, output formats, exit codes and stderr. MakeHour writes a known
 * hour through the program's own writer, so its figures are fixed in advance. Lines splits stdout
 * into lines, and JsonRows parses each line as one JSON object with key order kept, so every row's
 * keys can be compared with kColumns exactly. The tests cover input order with error rows, CSV and
 * text layouts, analysis options over several threads, progress shown only on a terminal, and
 * usage errors.
 */
#include "../support/recording_files.h"
#include "../support/temp_dir.h"
#include "cli_run.h"
#include "recording/recording_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testutil::TempDir;
using testutil::WriteBytes;

namespace {

// The twelve-event hour with the example person, saved as dir/Data/NAME.spoR through the
// program's own writer.
fs::path MakeHour(const TempDir& dir, const char* name = "hour") {
    CSampleStore store = testfiles::TwelveEventHour();
    RecordingHeader header = testfiles::ExamplePerson();
    // SaveRecording's path comes back without the extension, so .spoR is appended to name the file
    // that is actually on disk.
    return recording::SaveRecording(store, header, name, dir / "Data").path.string() + ".spoR";
}

// getline drops each newline and yields no empty last line after a trailing newline, so the count
// equals the number of lines the program printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keys in the order written.
std::vector<nlohmann::ordered_json> JsonRows(const std::string& out) {
    std::vector<nlohmann::ordered_json> rows;
    // Each stdout line must be one complete JSON object; parse throws on anything else, which
    // fails the test.
    for (const std::string& line : Lines(out))
        rows.push_back(nlohmann::ordered_json::parse(line));
    return rows;
}

// One order for everything: JSON keys, the CSV header and the text header all follow it, with
// error last.
const std::vector<std::string> kColumns = {"file",
                                           "start",
                                           "duration_s",
                                           "name",
                                           "desat_events",
                                           "desat_index",
                                           "desat_adjusted_index",
                                           "spo2_basal",
                                           "spo2_minimum",
                                           "spo2_time_below_criteria_min",
                                           "pulse_events",
                                           "pulse_rate_average",
                                           "valid_hours",
                                           "spo2_mean",
                                           "spo2_nadir",
                                           "spo2_nadir_at",
                                           "t90_min",
                                           "t90_pct",
                                           "t88_min",
                                           "t88_pct",
                                           "pulse_mean",
                                           "pulse_min",
                                           "pulse_max",
                                           "odi3",
                                           "odi4",
                                           "error"};

} // namespace

// The inputs mix a broken file, a folder, a missing path and a plain file; every input yields rows
// in argument order, and a folder's files come in name order.
TEST(CliTable, FoldersAndFilesGiveRowsInInputOrderWithErrorRows) {
    TempDir dir;
    const fs::path hour = MakeHour(dir, "b_hour");
    MakeHour(dir, "a_hour");
    fs::create_directories(dir / "Data" / "sub");
    fs::copy_file(hour, dir / "Data" / "sub" / "c_hour.spoR");
    WriteBytes(dir / "Data" / "notes.txt", "not a recording");
    // A recording the reader rejects, so it yields an error row rather than figures.
    WriteBytes(dir / "broken.spoR", testfiles::MakeRecording(664, 5, testfiles::Pattern(4)));
    const std::string missing = (dir / "missing.spoR").string();
    const std::string data = (dir / "Data").string();

    const auto r = clitest::Run(
        {"table", "--json", (dir / "broken.spoR").string(), data, missing, hour.string()});
    // Status 1 because some inputs failed, even though a row is still written for every input.
    EXPECT_EQ(r.status, 1) << r.err;
    const auto rows = JsonRows(r.out);
    // Five rows: broken, a_hour and b_hour from the folder (notes.txt and sub skipped), missing,
    // and b_hour again given by path.
    ASSERT_EQ(rows.size(), 5u) << r.out;
    // The folder's recordings sorted by name, its subfolder and other files left out.
    EXPECT_EQ(rows[0]["file"], (dir / "broken.spoR").string());
    EXPECT_EQ(rows[0]["error"], "Data file broken.");
    // An error row keeps every column, with null figures.
    EXPECT_TRUE(rows[0]["odi4"].is_null());
    EXPECT_EQ(rows[1]["file"], data + "/a_hour.spoR");
    EXPECT_EQ(rows[2]["file"], data + "/b_hour.spoR");
    EXPECT_EQ(rows[3]["file"], missing);
    EXPECT_EQ(rows[3]["error"], "No such file or directory");
    // The file already listed from the folder is listed again when named directly; inputs are not
    // merged.
    EXPECT_EQ(rows[4]["file"], hour.string());
    for (const auto& row : rows) {
        std::vector<std::string> keys;
        for (const auto& item : row.items())
            keys.push_back(item.key());
        EXPECT_EQ(keys, kColumns);
    }
    // The report's figures and the standard ones, as info gives them.
    const nlohmann::ordered_json& row = rows[2];
    EXPECT_TRUE(row["error"].is_null());
    EXPECT_EQ(row["name"], "Zo\xC3\xAB Example");
    EXPECT_EQ(row["duration_s"], 3600);
    // Only the length of start is checked, not its value.
    EXPECT_EQ(row["start"].get<std::string>().size(), 17u);
    EXPECT_EQ(row["desat_events"], 12);
    EXPECT_DOUBLE_EQ(row["desat_index"].get<double>(), 12.0);
    EXPECT_EQ(row["spo2_minimum"], 87);
    EXPECT_DOUBLE_EQ(row["spo2_time_below_criteria_min"].get<double>(), 0.2);
    EXPECT_EQ(row["pulse_events"], 0);
    EXPECT_DOUBLE_EQ(row["pulse_rate_average"].get<double>(), 60.0);
    EXPECT_DOUBLE_EQ(row["valid_hours"].get<double>(), 1.0);
    EXPECT_EQ(row["spo2_nadir_at"], 299);
    EXPECT_DOUBLE_EQ(row["odi4"].get<double>(), 11.0);
    // Each failure is also named on stderr; no progress line when stderr is no terminal.
    EXPECT_EQ(r.err, (dir / "broken.spoR").string() + ": Data file broken.\n" + missing +
                         ": No such file or directory\n");

    // With --recursive the subfolder is read as well, and its file comes after the folder's own
    // two.
    const auto recursive = JsonRows(clitest::Run({"table", "--json", "--recursive", data}).out);
    ASSERT_EQ(recursive.size(), 3u);
    EXPECT_EQ(recursive[2]["file"], data + "/sub/c_hour.spoR");
}

// A second copy whose path holds a comma and double quotes exercises CSV quoting.
TEST(CliTable, CsvAndTextKeepTheColumns) {
    TempDir dir;
    const std::string hour = MakeHour(dir).string();
    const std::string odd = (dir / "a, \"quoted\" name.spoR").string();
    fs::copy_file(hour, odd);

    const auto csv = clitest::Run({"table", "--csv", hour, odd});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 3u);
    std::string header;
    for (const auto& column : kColumns)
        header += (header.empty() ? "" : ",") + column;
    EXPECT_EQ(lines[0], header);
    // The plain path needs no quoting, so it starts the line as it is.
    EXPECT_EQ(lines[1].substr(0, hour.size() + 1), hour + ",");
    // Empty for null (error), numbers as JSON writes them.
    EXPECT_NE(lines[1].find(",3600,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(",11.0,11.0,"), std::string::npos) << lines[1];
    // The error field is empty for a good file, so the line ends on the separator.
    EXPECT_EQ(lines[1].back(), ',');
    // The whole field is wrapped in double quotes and each inner quote is doubled.
    const std::string quoted = "\"" + (dir / "a, \"\"quoted\"\" name.spoR").string() + "\",";
    EXPECT_EQ(lines[2].substr(0, quoted.size()), quoted);

    // With no format flag the output is the aligned text table: a header line and one line per
    // file.
    const auto text = clitest::Run({"table", hour});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto textLines = Lines(text.out);
    ASSERT_EQ(textLines.size(), 2u);
    // Right-aligned numbers under their headers; no error, so the line ends with odi4.
    EXPECT_EQ(textLines[0].substr(textLines[0].size() - 17), "odi3  odi4  error");
    EXPECT_EQ(textLines[1].substr(textLines[1].size() - 10), "11.0  11.0") << text.out;
    EXPECT_NE(textLines[1].find("Zo\xC3\xAB Example"), std::string::npos);
}

// Three threads (-j 3), the first 600 s excluded and a minimum desaturation length of 12 s; rows
// must still come out in argument order.
TEST(CliTable, AnalysisOptionsAndManyFilesOverSeveralThreads) {
    TempDir dir;
    const std::string hour = MakeHour(dir).string();
    // Files of different lengths, so that threads finish out of order.
    std::vector<std::string> args = {"table", "--json",           "-j", "3", "--exclude",
                                     "0:600", "--desat-duration", "12"};
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        const std::string file = (dir / ("f" + std::to_string(i) + ".spoR")).string();
        // Every third file is 3600 samples long and the rest are 40, so threads finish at
        // different times.
        const int samples = i % 3 == 0 ? 3600 : 40;
        WriteBytes(file, testfiles::MakeRecording(664, samples, testfiles::Pattern(samples)));
        // Indexes 0, 5, 10, 15 and 20 pass the MakeHour file instead; the generated file is still
        // written but is not given.
        files.push_back(i % 5 == 0 ? hour : file);
        args.push_back(files.back());
    }
    const auto r = clitest::Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = JsonRows(r.out);
    ASSERT_EQ(rows.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(rows[i]["file"], files[i]) << i;
    // MakeHour's first two falls excluded; its falls of 10 s are shorter than 12 s.
    EXPECT_DOUBLE_EQ(rows[0]["odi4"].get<double>(), 9 / (3000 / 3600.0));
    // Every fall in the hour lasts 10 s, below the 12 s minimum, so no desaturation event is
    // counted.
    EXPECT_EQ(rows[0]["desat_events"], 0);
}

TEST(CliTable, ProgressGoesToATerminalOnly) {
    TempDir dir;
    const std::string hour = MakeHour(dir).string();
    // A pseudo-terminal needs open, grant and unlock in this order before its slave side can be
    // opened by name.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const std::string outFile = (dir / "out").string();
    const pid_t pid = ::fork();
    // The child sends stderr to the terminal and stdout to a file, then runs the program;
    // _exit(127) follows only if execl fails.
    if (pid == 0) {
        // O_NOCTTY keeps the slave from becoming the child's controlling terminal.
        const int err = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::dup2(out, 1);
        ::execl(OXALUNE_CLI, OXALUNE_CLI, "table", "--csv", hour.c_str(), hour.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // The master is made non-blocking once the child has exited, so the read loop ends when the
    // buffered output is drained instead of waiting for more.
    std::string terminal;
    char buffer[256];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        terminal.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Progress appears on a terminal, while the stdout file still holds only the header and two
    // rows.
    EXPECT_NE(terminal.find("table: 2 of 2 recordings"), std::string::npos) << terminal;
    EXPECT_EQ(Lines(testutil::ReadBytes(outFile)).size(), 3u);
}

// Cases: no files, both --csv and --json, zero threads, and an --exclude value without a
// start:length pair.
TEST(CliTable, UsageErrorsExitTwo) {
    TempDir dir;
    const std::string hour = MakeHour(dir).string();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"table"},
                                                 {"table", "--csv", "--json", hour},
                                                 {"table", "-j", "0", hour},
                                                 {"table", "--exclude", "5", hour}}) {
        const auto r = clitest::Run(args);
        // args.size() tells the failing case apart; a usage error writes nothing to stdout.
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_TRUE(r.out.empty());
    }
}
