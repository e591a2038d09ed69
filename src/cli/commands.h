#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace cli {

/// Exit statuses of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInternal = 3; ///< the toolkit reported an assertion failure
/// download: a recording arrived but could not be saved (download draws nothing, so it never
/// ends with kExitInternal)
constexpr int kExitSaveFailed = 3;

/// A subcommand as added to the parser, with the action to run when it was chosen.
struct Command {
    CLI::App* sub = nullptr;
    std::function<int()> run;
};

/// Adds one subcommand to the parser.
using CommandFactory = std::function<Command(CLI::App& parent)>;

/// Registers a subcommand; call from a static object in the subcommand's source file.
struct CommandRegistrar {
    explicit CommandRegistrar(CommandFactory factory);
};

} // namespace cli
