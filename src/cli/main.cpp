#include "cli/commands.h"

#include <iostream>
#include <new>
#include <vector>

namespace cli {

namespace {
std::vector<CommandFactory>& Factories() {
    static std::vector<CommandFactory> factories;
    return factories;
}
} // namespace

CommandRegistrar::CommandRegistrar(CommandFactory factory) {
    Factories().push_back(std::move(factory));
}

} // namespace cli

int main(int argc, char** argv) {
    CLI::App app{"Oxalune command-line companion: recordings, reports, devices"};
    app.require_subcommand(1);
    std::vector<cli::Command> commands;
    for (auto& factory : cli::Factories())
        commands.push_back(factory(app));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? cli::kExitOk : cli::kExitUsage;
    }
    for (auto& command : commands) {
        if (!command.sub || !command.sub->parsed())
            continue;
        try {
            return command.run();
        } catch (const std::bad_alloc&) {
            std::cerr << "oxalune-cli: not enough memory for this operation\n";
            return cli::kExitFileError;
        }
    }
    return cli::kExitUsage;
}
