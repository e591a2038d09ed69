/*
 * Flushes a stdio stream's buffer, then syncs its descriptor to the disk.
 */
#include "platform/file_sync.h"

#include <unistd.h>

namespace platform {

bool SyncFile(std::FILE* file) {
    if (!file || std::fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

} // namespace platform
