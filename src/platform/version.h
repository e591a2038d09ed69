#pragma once

namespace platform {

/// The program's version ("0.981"), the project version of the build; the window title, both
/// programs' --version and the package take it from there.
inline constexpr const char* kProgramVersion = OXALUNE_VERSION;

} // namespace platform
