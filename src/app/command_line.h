#pragma once

#include <map>
#include <string>

namespace app {

using OptionMap = std::map<std::u16string, std::u16string>;

/// Options given as --key=value arguments; the last of a repeated key wins.
OptionMap& CommandLineOptions();

/// The recording named on the command line (UTF-8, as given), opened after start-up; empty when
/// there is none.
std::string& CommandLineFile();

/// Fills CommandLineOptions from the --key=value arguments among argv[1] .. argv[argc - 1]
/// (UTF-8), and CommandLineFile with the first argument that does not start with "-". Other
/// forms are ignored.
void ParseCommandLine(int argc, const char* const* argv);

/// The value stored for key, or an empty string.
std::u16string GetOption(const std::u16string& key);

/// True when the frame keeps its 800 x 600 minimum size (sizelimit is not exactly "none").
bool IsSizeLimited();

/// What the command line asks for before any window exists.
enum class InfoRequest {
    None,    ///< start the program
    Help,    ///< print HelpText and end
    Version, ///< print VersionText and end
};

/// The first of --help, -h and --version among argv[1] .. argv[argc - 1].
InfoRequest FindInfoRequest(int argc, const char* const* argv);

/// The options of the desktop program, as --help prints them.
std::string HelpText();

/// "oxalune " and the version, with a line end.
std::string VersionText();

} // namespace app
