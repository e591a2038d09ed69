// oxalune-cli convert DIR: converts a memory-card directory as the "Data Converter" does, and
// says on stderr why a recording was not converted.
#include "cli/commands.h"
#include "recording/converter.h"

#include <iostream>

namespace {

// The static registrar runs during static initialisation and adds "convert" to the parser through
// this factory.
cli::CommandRegistrar registrar([](CLI::App& app) {
    auto* sub = app.add_subcommand(
        "convert", "Convert a memory-card directory (Patient.spo2, NNTrend.spo2) into recordings");
    // Held in a shared_ptr because the option binding and the run lambda both outlive this factory
    // and must see the same string.
    auto dir = std::make_shared<std::string>();
    sub->add_option("DIR", *dir, "Memory-card directory")->required();
    return cli::Command{sub, [dir] {
                            const auto summary = convert::ConvertDirectory(*dir);
                            // A missing or unopenable patient file ends the command before any
                            // recording is looked at.
                            switch (summary.result) {
                            case convert::DirectoryResult::NoPatientFile:
                                std::cerr << "Can't find patient file.\n";
                                return cli::kExitFileError;
                            case convert::DirectoryResult::CannotOpenPatient:
                                std::cerr << "Can't open patient file. " << summary.error << "\n";
                                return cli::kExitFileError;
                            case convert::DirectoryResult::Done:
                                break;
                            }
                            bool failed = false;
                            for (const auto& r : summary.recordings) {
                                const std::string name = r.source.filename().string();
                                // A failed recording is reported, and the loop goes on with the
                                // rest.
                                if (r.result.outcome == convert::TrendOutcome::Failed) {
                                    std::cerr << "convert: " << name
                                              << " not converted: " << r.result.error << "\n";
                                    failed = true;
                                } else if (r.result.outcome ==
                                           convert::TrendOutcome::AlreadyConverted) {
                                    std::cerr << "convert: " << name << " already converted\n";
                                }
                            }
                            // The count is printed even when some recordings failed. The exit
                            // status is 1 if any did.
                            std::cout << "Files converted : " << summary.converted << "\n";
                            return failed ? cli::kExitFileError : cli::kExitOk;
                        }};
});

} // namespace
