#pragma once

#include <map>
#include <string>

namespace app {

using OptionMap = std::map<std::u16string, std::u16string>;

/// Options given as --key=value arguments; the last of a repeated key wins.
OptionMap& CommandLineOptions();

/// Fills CommandLineOptions from argv[1] .. argv[argc - 1] (UTF-8); other forms are ignored.
void ParseCommandLine(int argc, const char* const* argv);

/// The value stored for key, or an empty string.
std::u16string GetOption(const std::u16string& key);

/// True when the frame keeps its 800 x 600 minimum size (sizelimit is not exactly "none").
bool IsSizeLimited();

} // namespace app
