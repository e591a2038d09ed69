/*
 * Writes files so that a reader sees either the old contents or the new, never a mix.
 * WriteFileSafely resolves a linked target and creates an exclusive temporary named after it in
 * the same folder. It writes and syncs that file, carries over the old file's mode and owner,
 * renames it over the target and syncs the folder, removing the temporary on every failure after
 * it exists. RewriteFileInPlace, for folders that cannot be written, reads the old bytes first so
 * it can put them back. RemoveLeftoverTemporaries finds stray temporaries by the exact name shape
 * TemporaryName produces.
 */
#include "platform/safe_write.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Longest part of the target's name that goes into a temporary name, so that the temporary
// name stays within the system's 255 bytes whatever the target's name.
constexpr std::size_t kMaxStem = 200;
// Eight characters drawn from 62 give about 2.2e14 names, so the retry loop in WriteFileSafely
// only repeats on a real collision.
constexpr std::size_t kRandomChars = 8;
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr char kNameChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Owns a descriptor: Reset closes the one it holds before taking another, so every early return
// closes it, and Close hands back close's result instead.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    /// Closes and reports close's own failure (a late write error on some file systems).
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

std::string TemporaryName(const std::string& targetName) {
    static std::atomic<unsigned> counter{0};
    // Each thread seeds its own generator from the random device, the clock, the process id
    // shifted into the high half and a shared counter, so threads that start at the same moment
    // still draw different names.
    static thread_local std::mt19937_64 generator(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1));
    // For a target "a.edf" this gives a name such as ".a.edf.X7q2Lm0z.tmp", which is 1 + 5 + 1 + 8
    // + 4 = 19 characters, the length IsTemporaryFileOf checks.
    std::string name = "." + targetName.substr(0, kMaxStem) + ".";
    for (std::size_t i = 0; i < kRandomChars; ++i)
        name += kNameChars[generator() % (sizeof kNameChars - 1)];
    name += kTemporaryEnd;
    return name;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite at offset done counts from the file's start whatever the descriptor's position,
        // which lets RewriteFileInPlace write the old bytes back over a partial write.
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of zero bytes would loop forever, so it is reported as a full device.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int RenameNoReplace(int dirFd, const char* from, const char* to) {
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Any other error, such as EEXIST for an existing target, is the real answer and is passed on.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a hard link refuses an existing name just as well.
    if (::linkat(dirFd, from, dirFd, to, 0) != 0)
        return -1;
    ::unlinkat(dirFd, from, 0);
    return 0;
}

WriteResult Failure(const fs::path& path, int errorNumber, bool noTemporary = false) {
    WriteResult result;
    // An error number of zero, from a step that left errno unset, is still reported as a failure,
    // with EIO.
    result.errorNumber = errorNumber != 0 ? errorNumber : EIO;
    result.error = DescribeError(path, result.errorNumber);
    result.noTemporary = noTemporary;
    return result;
}

WriteResult Success() {
    WriteResult result;
    result.ok = true;
    return result;
}

// True when name is one of WriteFileSafely's temporary files for a target named targetName.
bool IsTemporaryFileOf(std::string_view name, std::string_view targetName) {
    const std::string_view stem = targetName.substr(0, kMaxStem);
    const std::size_t length = 1 + stem.size() + 1 + kRandomChars + kTemporaryEnd.size();
    if (name.size() != length || name[0] != '.' || name.substr(1, stem.size()) != stem ||
        name[1 + stem.size()] != '.' || name.substr(length - kTemporaryEnd.size()) != kTemporaryEnd)
        return false;
    for (const char c : name.substr(2 + stem.size(), kRandomChars))
        if (std::string_view(kNameChars).find(c) == std::string_view::npos)
            return false;
    return true;
}

} // namespace

std::string DescribeError(const fs::path& path, int errorNumber) {
    return path.string() + ": " + std::error_code(errorNumber, std::generic_category()).message();
}

WriteResult WriteFileSafely(const fs::path& target, std::string_view bytes, ReplaceMode mode) {
    fs::path resolved = target;
    struct stat old {};
    bool replacing = false;
    if (mode == ReplaceMode::Replace) {
        std::error_code ec;
        // Only Replace follows a link, because renaming over the link itself would replace the
        // link with a regular file instead of replacing the file it names.
        if (fs::is_symlink(fs::symlink_status(target, ec))) {
            resolved = fs::weakly_canonical(target, ec);
            if (ec)
                return Failure(target, ec.value());
        }
        // Only an existing regular file counts as replaced and has its mode and owner kept later;
        // a missing target leaves replacing false.
        replacing = ::stat(resolved.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    }
    const std::string name = resolved.filename().string();
    if (name.empty() || name == "." || name == "..")
        return Failure(target, EISDIR);
    fs::path folder = resolved.parent_path();
    if (folder.empty())
        folder = ".";

    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool canSyncFolder = true;
    if (!dir && errno == EACCES) {
        // A folder that may be entered and written but not listed: rename works, sync does not.
        dir.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        canSyncFolder = false;
    }
    if (!dir)
        return Failure(target, errno, true);

    std::string temp;
    Fd out;
    // Only EEXIST, a name collision, leads to another name; any other failure stops the loop at
    // once.
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp = TemporaryName(name);
        out.Reset(::openat(dir.Get(), temp.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out && errno != EEXIST)
            break;
    }
    if (!out)
        return Failure(target, errno, true);

    const auto fail = [&](int errorNumber) {
        out.Reset();
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return Failure(target, errorNumber);
    };
    if (!WriteAll(out.Get(), bytes))
        return fail(errno);
    if (replacing) {
        // The replaced file keeps its owner (where the process may give it) and its mode; a
        // set-id bit is only kept together with the owner it belongs to.
        mode_t keep = old.st_mode & 07777;
        struct stat now {};
        // fchown is tried only when the owners differ; when the process may not give the old
        // owner, the set-id bits are dropped rather than kept on a file with another owner.
        if (::fstat(out.Get(), &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
            if (::fchown(out.Get(), old.st_uid, old.st_gid) != 0)
                keep &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (::fchmod(out.Get(), keep) != 0)
            return fail(errno);
    }
    // Syncing before the rename ensures the target's name never points at data that has not
    // reached the disk.
    if (::fsync(out.Get()) != 0)
        return fail(errno);
    if (out.Close() != 0) {
        const int why = errno;
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return Failure(target, why);
    }

    const int renamed = mode == ReplaceMode::NoReplace
                            ? RenameNoReplace(dir.Get(), temp.c_str(), name.c_str())
                            : ::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str());
    if (renamed != 0) {
        const int why = errno;
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return Failure(target, why);
    }
    // Some file systems cannot sync a folder (EINVAL); the rename is done all the same.
    if (canSyncFolder && ::fsync(dir.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return Failure(target, errno);
    return Success();
}

WriteResult RewriteFileInPlace(const fs::path& target, std::string_view bytes) {
    Fd fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return Failure(target, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return Failure(target, errno);
    if (!S_ISREG(st.st_mode))
        return Failure(target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

    // fstat's size sets the buffer; if the file shrinks meanwhile, the read stops at the end and
    // the buffer is cut to what was read.
    std::string old(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd.Get(), &old[got], old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure(target, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    old.resize(got);

    // ftruncate trims the tail that would remain when the new bytes are shorter than the old.
    if (WriteAll(fd.Get(), bytes) && ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 &&
        ::fsync(fd.Get()) == 0)
        return Success();
    const int why = errno;
    // The old bytes occupy space the file already has, so putting them back needs none.
    if (WriteAll(fd.Get(), old))
        (void)!::ftruncate(fd.Get(), static_cast<off_t>(old.size()));
    ::fsync(fd.Get());
    return Failure(target, why);
}

void RemoveLeftoverTemporaries(const fs::path& target) {
    const std::string targetName = target.filename().string();
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    std::vector<fs::path> found;
    // Names are collected first and removed afterwards so that removing does not disturb the
    // listing; a folder that cannot be listed has nothing removed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsTemporaryFileOf(it->path().filename().string(), targetName))
            found.push_back(it->path());
    for (const fs::path& path : found)
        fs::remove(path, ec);
}

} // namespace platform
