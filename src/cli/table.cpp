// oxalune-cli table: one row of figures per recording, for files and folders of recordings.

#include "analysis/standard_indices.h"
#include "cli/analysis_options.h"
#include "cli/commands.h"
#include "cli/standard_output.h"
#include "i18n/texts.h"
#include "recording/recording_file.h"
#include "text/utf16.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Text is printed only once every row is known, because its column widths depend on all of them.
// Csv and Json are written row by row.
enum class Format { Text, Csv, Json };

struct TableOptions : AnalysisOptions {
    std::vector<std::string> paths;
    bool csv = false;
    bool json = false;
    bool recursive = false;
    unsigned jobs = 0; // 0: one per core
};

// The columns in order; every row has all of them, null where there is no value.
const char* const kColumns[] = {
    "file",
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
    "error",
};

/// One input: a recording to read, or a path that gives only an error row.
struct Input {
    // A non-empty error makes this an error row, and the file is not opened.
    std::string file;
    std::string error;
};

bool IsRecordingName(const fs::path& path) {
    // The extension is lowercased first, so "night.SpoR" and "old.SPO" both count.
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".spor" || ext == ".spo";
}

// The recordings of a folder (".spoR" and ".spo", any case), sorted by path; its subfolders too
// when recursive. A folder that cannot be read gives an error row of its own.
void AddFolder(const fs::path& folder, bool recursive, std::vector<Input>& inputs) {
    std::vector<std::string> files;
    std::error_code ec;
    const auto add = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        // An entry whose type cannot be read is skipped, and its error is not kept.
        if (entry.is_regular_file(typeError) && IsRecordingName(entry.path()))
            files.push_back(entry.path().string());
    };
    if (recursive) {
        // Unreadable subfolders are skipped. Any other error ends the walk, but the files found up
        // to then are still listed.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            add(*it);
    } else {
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            add(*it);
    }
    // Sorting by path string makes the order independent of the directory's own order. An error
    // row comes after the folder's files.
    std::sort(files.begin(), files.end());
    for (std::string& f : files)
        inputs.push_back({std::move(f), {}});
    if (ec)
        inputs.push_back({folder.string(), ec.message()});
}

std::vector<Input> CollectInputs(const TableOptions& o) {
    std::vector<Input> inputs;
    for (const std::string& path : o.paths) {
        std::error_code ec;
        // Anything that is not a folder, including a path that does not exist, becomes a file
        // input. Its open error shows later, in its row.
        if (fs::is_directory(path, ec))
            AddFolder(path, o.recursive, inputs);
        else
            inputs.push_back({path, {}});
    }
    return inputs;
}

Json EmptyRow(const std::string& file) {
    // Every column is set in kColumns order, so all rows share the same keys in the same order.
    Json row = Json::object();
    for (const char* column : kColumns)
        row[column] = nullptr;
    row["file"] = file;
    return row;
}

Json MakeRow(const Input& input, int criteriaLevel, const ExcludedRanges& ranges,
             RecordingHeader& header, CSampleStore& store) {
    // header and store belong to the calling thread and are reused between files.
    // OpenWithExclusions fills them for this file, and the figures are then read from the store.
    Json row = EmptyRow(input.file);
    if (!input.error.empty()) {
        row["error"] = input.error;
        return row;
    }
    recording::OpenDetails details;
    const std::string error =
        OpenWithExclusions(input.file, criteriaLevel, ranges, header, store, details);
    if (!error.empty()) {
        row["error"] = error;
        return row;
    }
    const int level = store.GetCriteriaLevel();
    const EventFigures desat = store.GetDesatFigures();
    const EventFigures pulse = store.GetPulseFigures();
    row["start"] = text::ToUtf8(header.startTime);
    row["duration_s"] = header.sampleCount;
    row["name"] = text::ToUtf8(header.name);
    row["desat_events"] = desat.events;
    row["desat_index"] = OrNull(desat.index);
    row["desat_adjusted_index"] = OrNull(desat.adjustedIndex);
    row["spo2_basal"] = OrNull(store.GetAverageSpO2());
    row["spo2_minimum"] = OrNull(store.GetLowestSpO2());
    // Seconds become minutes: 90 s gives 1.5.
    row["spo2_time_below_criteria_min"] = store.GetSecondsInEventsBelowLevel(level) / 60.0;
    row["pulse_events"] = pulse.events;
    row["pulse_rate_average"] = OrNull(store.GetAveragePulse());
    Json standard = StandardJson(analysis::ComputeStandardFigures(store), false);
    // The standard keys already exist from EmptyRow, so assigning them keeps each key in its
    // kColumns position.
    for (auto& [key, value] : standard.items())
        row[key] = std::move(value);
    return row;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& s) {
    // For example, a,b becomes "a,b", and say "hi" becomes "say ""hi""", with the inner quotes
    // doubled.
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string CsvValue(const Json& value) {
    // A null gives an empty field. Numbers and booleans use their JSON spelling.
    if (value.is_null())
        return {};
    if (value.is_string())
        return CsvField(value.get<std::string>());
    return value.dump();
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    return line + "\n";
}

// The readable form: whole numbers as they are, others with one decimal, "----" for null.
std::string TextValue(const Json& value) {
    if (value.is_null())
        return "----";
    if (value.is_string())
        return value.get<std::string>();
    // 12.345 prints as 12.3, while integers such as 42 go through dump unchanged.
    if (value.is_number_float()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", value.get<double>());
        return buffer;
    }
    return value.dump();
}

void PrintTextTable(std::ostream& out, const std::vector<Json>& rows) {
    const std::size_t n = std::size(kColumns);
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths(n);
    // A column that holds a number in any row is right-aligned; the others are left-aligned. The
    // first line of cells is the heading.
    std::vector<bool> numeric(n, false);
    cells.emplace_back(std::begin(kColumns), std::end(kColumns));
    for (const Json& row : rows) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < n; ++c) {
            const Json& value = row[kColumns[c]];
            numeric[c] = numeric[c] || value.is_number();
            // An empty error column stays blank instead of showing "----".
            line.push_back(value.is_null() && c == n - 1 ? std::string() : TextValue(value));
        }
        cells.push_back(std::move(line));
    }
    // Widths count UTF-16 units rather than bytes, so names with non-ASCII letters still line up.
    for (const auto& line : cells)
        for (std::size_t c = 0; c < n; ++c)
            widths[c] = std::max(widths[c], text::FromUtf8(line[c]).size());
    for (const auto& line : cells) {
        std::string s;
        for (std::size_t c = 0; c < n; ++c) {
            const std::size_t pad = widths[c] - text::FromUtf8(line[c]).size();
            if (c)
                s += "  ";
            s += numeric[c] ? std::string(pad, ' ') + line[c] : line[c] + std::string(pad, ' ');
        }
        // Trailing spaces, such as the padding of a blank error column, are trimmed.
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        out << s << '\n';
    }
}

int RunTable(const TableOptions& o) {
    // Worker threads open files in any order and store each row by its index. This thread writes
    // the rows strictly in input order, waiting for each one in turn.
    ExcludedRanges ranges;
    if (!ParseExcludedRanges("table", o, ranges))
        return kExitUsage;
    ApplyDetectorParameters(o);
    // The text table is filled once here, so that threads only read it.
    i18n::FillDefaultTexts();

    const std::vector<Input> inputs = CollectInputs(o);
    const Format format = o.csv ? Format::Csv : o.json ? Format::Json : Format::Text;
    // Progress goes to standard error only when it is a terminal.
    const bool progress = ::isatty(STDERR_FILENO) == 1;

    std::vector<Json> rows(inputs.size());
    std::vector<char> done(inputs.size(), 0);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each thread reuses one store and header for all its files.
        CSampleStore store;
        RecordingHeader header;
        // The atomic counter hands each input index to exactly one thread. A thread stops once it
        // draws an index past the end.
        for (std::size_t i = next++; i < inputs.size(); i = next++) {
            // The file is read outside the lock; only storing the row and signalling happen under
            // it.
            Json row = MakeRow(inputs[i], o.criteriaLevel, ranges, header, store);
            const std::lock_guard<std::mutex> lock(mutex);
            rows[i] = std::move(row);
            done[i] = 1;
            ready.notify_all();
        }
    };
    // hardware_concurrency may report 0, hence the floor of 1. The count is then capped by the
    // number of inputs: 8 cores and 3 files give 3 threads, and no inputs still start one.
    unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs =
        static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(1, inputs.size())));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t)
        threads.emplace_back(work);

    if (format == Format::Csv) {
        // The CSV heading is written even when there are no inputs.
        std::cout << CsvLine(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)));
    }
    bool failed = false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Row i is waited for even when later rows are already done, so the output order
            // matches the input order.
            ready.wait(lock, [&] { return done[i] != 0; });
        }
        const Json& row = rows[i];
        failed = failed || !row["error"].is_null();
        // The progress line is cleared first, in case stdout is the same terminal.
        if (progress && format != Format::Text)
            std::cerr << "\r\x1b[K" << std::flush;
        if (format == Format::Csv) {
            std::vector<std::string> fields;
            for (const char* column : kColumns)
                fields.push_back(CsvValue(row[column]));
            std::cout << CsvLine(fields) << std::flush;
        } else if (format == Format::Json) {
            std::cout << row.dump() << '\n' << std::flush;
        }
        // The carriage return makes each progress line overwrite the one before.
        if (progress)
            std::cerr << "\rtable: " << i + 1 << " of " << inputs.size() << " recordings"
                      << std::flush;
    }
    for (auto& thread : threads)
        thread.join();
    if (progress && !inputs.empty())
        std::cerr << "\r\x1b[K" << std::flush;
    if (format == Format::Text)
        PrintTextTable(std::cout, rows);
    // Errors are repeated on standard error after the output, one line per failed input.
    for (const Json& row : rows) {
        if (!row["error"].is_null())
            std::cerr << row["file"].get<std::string>() << ": " << row["error"].get<std::string>()
                      << '\n';
    }
    // Any error row, including one for an unreadable folder, makes the exit code a file error.
    return failed ? kExitFileError : kExitOk;
}

const CommandRegistrar kTable([](CLI::App& parent) {
    auto options = std::make_shared<TableOptions>();
    CLI::App* sub = parent.add_subcommand(
        "table", "One row of figures per recording (the report's main figures and the standard "
                 "indices) for recording files and folders of them; the files are only read");
    CLI::Option* csv = sub->add_flag("--csv", options->csv, "Comma-separated values with a header");
    CLI::Option* json = sub->add_flag("--json", options->json, "One JSON object a line");
    // --csv and --json cannot be given together. With neither, the text table is printed.
    csv->excludes(json);
    sub->add_flag("--recursive", options->recursive, "Read folders with their subfolders");
    sub->add_option("-j,--jobs", options->jobs, "Files read at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    AddAnalysisOptions(sub, *options);
    sub->add_option("PATH", options->paths, "Recording files (.spoR, .spo) and folders")
        ->required();
    return Command{sub, [options] { return RunTable(*options); }};
});

} // namespace

} // namespace cli
