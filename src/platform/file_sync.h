#pragma once

#include <cstdio>

namespace platform {

/// Flushes the stream and asks the system to put its data on the disk; false on failure.
bool SyncFile(std::FILE* file);

} // namespace platform
