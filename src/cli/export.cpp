// oxalune-cli export: a recording as an EDF+ file, and as the program's CSV, analysed with the
// options of info.

#include "cli/analysis_options.h"
#include "cli/commands.h"
#include "platform/safe_write.h"
#include "recording/recording_file.h"
#include "report/edf_export.h"
#include "text/utf16.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace cli {

namespace {

namespace fs = std::filesystem;

// Fields filled in by the CLI11 options that are registered below. The --edf path is required. An
// empty csv means no CSV is written. force lets existing output paths be replaced.
struct ExportOptions : AnalysisOptions {
    std::string file;
    std::string edf;
    std::string csv;
    bool force = false;
};

// fs::equivalent only matches paths that exist. For an output that is not written yet, the weakly
// canonical forms are compared instead, so "./out.edf" and "out.edf" count as one file. If either
// path fails to canonicalise, the files count as different.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    std::error_code ecA, ecB;
    const fs::path ca = fs::weakly_canonical(a, ecA);
    const fs::path cb = fs::weakly_canonical(b, ecB);
    return !ecA && !ecB && ca == cb;
}

// One file to write: where, and what.
struct Output {
    std::string path;
    std::string bytes;
};

// Every target is checked before the recording is opened, so usage mistakes cost no reading. The
// EDF+ file is written first, then the CSV, so a failed CSV write leaves the EDF+ file in place.
int Run(const ExportOptions& o) {
    std::vector<std::string> targets{o.edf};
    if (!o.csv.empty())
        targets.push_back(o.csv);
    for (const std::string& target : targets) {
        // Refuses to let an output path overwrite the input recording.
        if (SameFile(target, o.file)) {
            std::cerr << "export: " << target << " is the recording itself\n";
            return kExitUsage;
        }
        std::error_code ec;
        // symlink_status also sees a dangling link as existing. If the status call fails, ec is
        // set and the path counts as absent.
        if (!o.force && fs::exists(fs::symlink_status(target, ec))) {
            std::cerr << "export: " << target << " exists; --force replaces it\n";
            return kExitUsage;
        }
    }
    // Only when --csv was given do the two outputs need comparing with each other.
    if (targets.size() == 2 && SameFile(targets[0], targets[1])) {
        std::cerr << "export: --edf and --csv name the same file\n";
        return kExitUsage;
    }

    CSampleStore store;
    RecordingHeader header;
    recording::OpenDetails details;
    if (const int status = OpenAnalysed("export", o.file, o, header, store, details);
        status != kExitOk)
        return status;

    const report::EdfFile edf = report::MakeEdf(header, store, report::CurrentAnalysisParameters());
    // Checked before the general failure test, so that an empty recording gets its own message.
    if (edf.problem == report::EdfProblem::NoSamples) {
        std::cerr << o.file << ": the recording holds no samples; an EDF+ file needs at least one "
                  << "data record, so nothing was written\n";
        return kExitFileError;
    }
    if (!edf) {
        std::cerr << "export: cannot make the EDF+ file: " << edf.error << '\n';
        return kExitFileError;
    }
    // An unreadable start time is only a warning. The file is still written, with the fallback
    // start shown in the message.
    if (!edf.startKnown)
        std::cerr << "export: the recording's start time \"" << text::ToUtf8(header.startTime)
                  << "\" cannot be read; the EDF+ file starts at 01.01.85 00.00.00\n";

    // The CSV text is built only after the EDF+ file was made successfully.
    std::vector<Output> outputs{{o.edf, edf.bytes}};
    if (!o.csv.empty())
        outputs.push_back({o.csv, recording::MakeCsvText(store)});
    // Without --force the writer refuses an existing file at write time too, not only in the check
    // above.
    const platform::ReplaceMode mode =
        o.force ? platform::ReplaceMode::Replace : platform::ReplaceMode::NoReplace;
    for (const Output& out : outputs) {
        const platform::WriteResult written = platform::WriteFileSafely(out.path, out.bytes, mode);
        if (!written) {
            std::cerr << "export: cannot write " << written.error << '\n';
            // A file that appeared since the check above is still not replaced.
            return written.errorNumber == EEXIST ? kExitUsage : kExitFileError;
        }
        // Each path is printed on stdout, one per line, as soon as it is written.
        std::cout << out.path << '\n';
    }
    return kExitOk;
}

/// What `oxalune-cli export --help` says of the command.
const char* const kHelp =
    "Write a recording (.spoR or .spo) as an EDF+ file with its events and artifact marks as "
    "annotations, and optionally as CSV; the recording is only read";

// The options live in a shared_ptr so the run lambda keeps them alive after this factory returns.
// CLI11 writes into their fields during parsing.
const CommandRegistrar kExport([](CLI::App& parent) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* sub = parent.add_subcommand("export", kHelp);
    sub->add_option("--edf", options->edf, "EDF+ file to write")->required()->type_name("OUT.edf");
    sub->add_option("--csv", options->csv, "Also write the samples as the program's CSV")
        ->type_name("OUT.csv");
    sub->add_flag("--force", options->force, "Replace output files that exist");
    AddAnalysisOptions(sub, *options);
    sub->add_option("FILE", options->file, "Recording file")->required();
    return Command{sub, [options] { return Run(*options); }};
});

} // namespace

} // namespace cli
