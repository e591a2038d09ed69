#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace cli {

/// Exit statuses of every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
/// download: a recording arrived but could not be saved.
constexpr int kExitSaveFailed = 3;
/// An internal fault: the toolkit reported an assertion failure (the "software error" status of
/// sysexits.h, apart from every status a command gives on purpose).
constexpr int kExitInternal = 70;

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
