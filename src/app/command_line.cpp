/*
 * Keeps the parsed command line in two function-local statics. ParseCommandLine fills them once,
 * and GetOption and IsSizeLimited read them. Keys and values are stored as UTF-16 text.
 * FindInfoRequest, HelpText and VersionText read argv directly, so main can answer before anything
 * else is set up.
 */
#include "app/command_line.h"

#include "platform/version.h"
#include "text/utf16.h"

#include <cstring>

namespace app {

OptionMap& CommandLineOptions() {
    static OptionMap options;
    return options;
}

std::string& CommandLineFile() {
    static std::string file;
    return file;
}

void ParseCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        // Only the first non-empty argument not starting with "-" becomes the file; later ones are
        // dropped. An empty argument falls through and fails the option test below.
        if (argv[i][0] != '-' && argv[i][0] != '\0') {
            if (CommandLineFile().empty())
                CommandLineFile() = argv[i];
            continue;
        }
        const std::u16string arg = text::FromUtf8(argv[i]);
        const auto eq = arg.find(u'=');
        // The key must have at least one character: "--=x" is ignored.
        if (eq == std::u16string::npos || eq < 3 || arg.compare(0, 2, u"--") != 0)
            continue;
        // A repeated key overwrites the earlier value.
        CommandLineOptions()[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
    }
}

std::u16string GetOption(const std::u16string& key) {
    const auto& options = CommandLineOptions();
    auto it = options.find(key);
    return it == options.end() ? std::u16string() : it->second;
}

bool IsSizeLimited() {
    // An absent option reads as an empty string, so the size stays limited by default.
    return GetOption(u"sizelimit") != u"none";
}

InfoRequest FindInfoRequest(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        // The scan returns at the first match, so "--version --help" prints the version.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return InfoRequest::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

std::string HelpText() {
    return "Usage: oxalune [--sizelimit=none] [FILE]\n"
           "\n"
           "Reviews pulse oximetry recordings, downloads them from an oximeter and prints\n"
           "analysis reports.\n"
           "\n"
           "  FILE              a recording (.spoR or .spo) to open after start-up\n"
           "  --sizelimit=none  lift the 800 x 600 minimum window size\n"
           "  -h, --help        print this help and end\n"
           "  --version         print the version and end\n"
           "\n"
           "See oxalune(1) for where the settings, recordings and language files are kept.\n";
}

std::string VersionText() {
    return std::string("oxalune ") + platform::kProgramVersion + "\n";
}

} // namespace app
