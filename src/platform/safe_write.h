#pragma once

// The one way the program writes a file: a temporary file in the target's folder that no link
// can redirect, synced, then renamed into place, so that the target appears whole or not at all.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// Whether a write may replace a file that already exists at its target.
enum class ReplaceMode { Replace, NoReplace };

/// What a write produced: ok, or the system's reason with the path ("path: No space left on
/// device").
struct WriteResult {
    bool ok = false;
    std::string error;
    /// The errno of the step that failed (EEXIST when NoReplace found the target); 0 when ok.
    int errorNumber = 0;
    /// True when the failure was creating the temporary file in the target's folder (a folder
    /// that cannot be written, for one); the target was not touched.
    bool noTemporary = false;
    explicit operator bool() const { return ok; }
};

/// Writes bytes to target through a temporary file in target's folder (O_EXCL|O_NOFOLLOW or
/// mkstemp), fsyncs it, renames it into place (NoReplace: renameat2 RENAME_NOREPLACE, refusing an
/// existing target), fsyncs the folder; removes the temporary file on every failure. A new file
/// gets mode 0666 & ~umask; a replaced file keeps its permission bits and, as far as the process
/// may, its owner. Replace follows a link at target and replaces the file it names.
WriteResult WriteFileSafely(const std::filesystem::path& target, std::string_view bytes,
                            ReplaceMode mode);

/// Rewrites an existing file in place (open without creating, write, truncate, fsync), for a
/// file whose folder cannot be written. On failure the old bytes are put back as far as the
/// system allows. Owner, permissions and hard links stay as they were.
WriteResult RewriteFileInPlace(const std::filesystem::path& target, std::string_view bytes);

/// Removes the temporary files that interrupted writes to target left in its folder.
void RemoveLeftoverTemporaries(const std::filesystem::path& target);

/// "path: reason" for the system error number errorNumber.
std::string DescribeError(const std::filesystem::path& path, int errorNumber);

} // namespace platform
