#pragma once

#include <string>

namespace platform {

/// Full path of the running executable (UTF-8), or empty when it cannot be found.
std::string ExecutablePath();

/// Directory of the running executable without a trailing separator; empty when the
/// path holds no separator after its first character.
std::string ProgramDirectory();

/// Makes dir the process's working directory; false when that fails.
bool ChangeWorkingDirectory(const std::string& dir);

} // namespace platform
