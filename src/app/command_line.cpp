#include "app/command_line.h"

#include "text/utf16.h"

namespace app {

OptionMap& CommandLineOptions() {
    static OptionMap options;
    return options;
}

void ParseCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        const std::u16string arg = text::FromUtf8(argv[i]);
        const auto eq = arg.find(u'=');
        // The key must have at least one character: "--=x" is ignored.
        if (eq == std::u16string::npos || eq < 3 || arg.compare(0, 2, u"--") != 0)
            continue;
        CommandLineOptions()[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
    }
}

std::u16string GetOption(const std::u16string& key) {
    const auto& options = CommandLineOptions();
    auto it = options.find(key);
    return it == options.end() ? std::u16string() : it->second;
}

bool IsSizeLimited() {
    return GetOption(u"sizelimit") != u"none";
}

} // namespace app
