/*
 * Entry point of the command-line program. Each command file registers a factory through a static
 * CommandRegistrar before main runs. main then builds every subcommand from those factories, lets
 * CLI11 parse, and runs the command that was parsed. Its status becomes the exit code, raised to
 * kExitInternal after a toolkit assertion and replaced when memory runs out.
 */
#include "cli/commands.h"
#include "platform/layout.h"
#include "platform/program_dir.h"
#include "platform/version.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <new>
#include <vector>
#include <wx/debug.h>
#include <wx/string.h>

namespace cli {

namespace {
// A function-local static, so registrars running in other files' static initialisers find the
// vector constructed whatever the initialisation order.
std::vector<CommandFactory>& Factories() {
    static std::vector<CommandFactory> factories;
    return factories;
}

std::atomic<bool> g_asserted{false};

/// A failed toolkit assertion is a fault of this program: one line on stderr (no call stack,
/// no dialog), and the command fails.
void ReportAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message) {
    // main reads this after the command returns. It turns an otherwise successful status into
    // kExitInternal.
    g_asserted = true;
    std::fprintf(stderr,
                 "oxalune-cli: internal error: assertion \"%s\" failed in %s() at %s:%d%s%s\n",
                 condition.utf8_str().data(), function.utf8_str().data(), file.utf8_str().data(),
                 line, message.empty() ? "" : ": ", message.utf8_str().data());
}
} // namespace

CommandRegistrar::CommandRegistrar(CommandFactory factory) {
    Factories().push_back(std::move(factory));
}

} // namespace cli

int main(int argc, char** argv) {
    wxSetAssertHandler(cli::ReportAssertion);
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
        // app.exit prints the help, version or error text. A zero code, as for --help or
        // --version, counts as success.
        const int code = app.exit(e);
        return code == 0 ? cli::kExitOk : cli::kExitUsage;
    }
    for (auto& command : commands) {
        if (!command.sub || !command.sub->parsed())
            continue;
        try {
            const int status = command.run();
            return status == cli::kExitOk && cli::g_asserted ? cli::kExitInternal : status;
        } catch (const std::bad_alloc&) {
            std::cerr << "oxalune-cli: not enough memory for this operation\n";
            return cli::kExitFileError;
        }
    }
    // Reached when no registered command reports being parsed.
    return cli::kExitUsage;
}
