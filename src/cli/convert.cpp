// oxalune-cli convert DIR: converts a memory-card directory as the "Data Converter" does.
#include "cli/commands.h"
#include "recording/converter.h"

#include <iostream>

namespace {

cli::CommandRegistrar registrar([](CLI::App& app) {
    auto* sub = app.add_subcommand(
        "convert", "Convert a memory-card directory (Patient.spo2, NNTrend.spo2) into recordings");
    auto dir = std::make_shared<std::string>();
    sub->add_option("DIR", *dir, "Memory-card directory")->required();
    return cli::Command{sub, [dir] {
                            const auto summary = convert::ConvertDirectory(*dir);
                            switch (summary.result) {
                            case convert::DirectoryResult::NoPatientFile:
                                std::cerr << "Can't find patient file.\n";
                                return cli::kExitFileError;
                            case convert::DirectoryResult::CannotOpenPatient:
                                std::cerr << "Can't open patient file.\n";
                                return cli::kExitFileError;
                            case convert::DirectoryResult::Done:
                                break;
                            }
                            std::cout << "Files converted : " << summary.converted << "\n";
                            return cli::kExitOk;
                        }};
});

} // namespace
