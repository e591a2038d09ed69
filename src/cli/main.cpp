#include "cli/commands.h"
#include "platform/layout.h"
#include "platform/program_dir.h"
#include "platform/version.h"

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
    // The same files as the desktop program beside it: portable or installed.
    platform::SetLayout(
        platform::DecideLayout(platform::ProgramDirectory(), platform::ReadUserEnvironment()));
    CLI::App app{"Oxalune command-line companion: recordings, reports, devices"};
    app.set_version_flag("--version", std::string("oxalune-cli ") + platform::kProgramVersion);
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
        if (command.sub && command.sub->parsed())
            return command.run();
    }
    return cli::kExitUsage;
}
