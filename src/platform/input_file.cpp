/*
 * Opens and reads input files only when they are regular files. OpenRegularFile checks the type by
 * name, opens a non-blocking descriptor, checks the type again on that descriptor, clears the
 * non-blocking flag and wraps the descriptor in a stdio stream. ReadRegularFile reads that stream
 * whole under a size limit. Failures come back as error codes, with a private category for
 * non-regular types other than folders.
 */
#include "platform/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class NotRegularFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "input file"; }
    std::string message(int) const override { return "Not a regular file"; }
};

std::error_code Errno() {
    // Falls back to EIO when errno is zero, so a failure never yields an empty error code.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// The reason for refusing a file of this type, or none for a regular file.
std::error_code CheckType(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return std::make_error_code(std::errc::is_a_directory);
    return NotRegularFileError();
}

} // namespace

std::error_code NotRegularFileError() {
    static const NotRegularFileCategory category;
    // The value 1 only carries the category, since the message ignores it.
    return std::error_code(1, category);
}

std::FILE* OpenRegularFile(const std::filesystem::path& path, const char* mode,
                           std::error_code& error) {
    error.clear();
    struct stat st {};
    // The type is checked before opening, since opening a device can have effects of its own,
    // and again on what was opened, in case the name changed in between.
    if (::stat(path.c_str(), &st) != 0) {
        error = Errno();
        return nullptr;
    }
    if ((error = CheckType(st.st_mode)))
        return nullptr;
    // Only a '+' in the mode decides write access; the mode itself goes unchanged to fdopen.
    const bool write = std::strchr(mode, '+') != nullptr;
    // O_NONBLOCK keeps open from waiting on a pipe or a device, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd =
        ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Errno();
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || (error = CheckType(st.st_mode))) {
        if (!error)
            error = Errno();
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored so that stdio reads behave as on any file; when F_GETFL fails, the
    // flag stays set.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, mode);
    // When fdopen fails, the descriptor is not owned by any stream, so it is closed here.
    if (!file) {
        error = Errno();
        ::close(fd);
    }
    return file;
}

bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error,
                     std::size_t maxBytes) {
    bytes.clear();
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(OpenRegularFile(path, "rb", error));
    if (!file)
        return false;
    char chunk[65536];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        // The limit is checked before appending, so a file of exactly maxBytes passes and one byte
        // more fails with EFBIG.
        if (bytes.size() + n > maxBytes) {
            bytes.clear();
            error = std::make_error_code(std::errc::file_too_large);
            return false;
        }
        bytes.append(chunk, n);
        // A short read means end of file or an error, and ferror below tells the two apart.
        if (n < sizeof chunk)
            break;
    }
    if (std::ferror(file.get())) {
        error = Errno();
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace platform
