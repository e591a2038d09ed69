#include "platform/program_dir.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace platform {

std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string ProgramDirectory() {
    const std::string path = ExecutablePath();
    // The character at index 0 is not examined: a path "/oxalune" has no directory part.
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos || cut == 0)
        return {};
    return path.substr(0, cut);
}

bool ChangeWorkingDirectory(const std::string& dir) {
    return !dir.empty() && ::chdir(dir.c_str()) == 0;
}

} // namespace platform
