#pragma once

// Real failure conditions for tests: a full file system, a folder the user cannot write,
// running as an ordinary user. Header-only so that every test program can use them.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

/// A tmpfs of a few kilobytes mounted on a fresh folder (needs root); unmounted and removed
/// again at the end. Mounted() is false where the system does not allow it.
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::size_t bytes = 64 * 1024) {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("oxalune-tmpfs-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        std::filesystem::create_directories(m_path, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        m_mounted = !ec && ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::filesystem::path& Path() const { return m_path; }

    /// Fills the file system up to its last byte with a file named "filler".
    void Fill() const {
        std::FILE* f = std::fopen((m_path / "filler").c_str(), "wb");
        if (!f)
            return;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        std::fflush(f);
        while (std::fwrite(block, 1, 1, f) == 1 && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
};

/// Runs fn in a forked child and gives its result (or 128 + signal); -1 when the fork fails.
/// Output of the child goes to the test's stderr.
inline int RunInChild(const std::function<int()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int code = fn();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Result of RunAsOrdinaryUser when the child could not drop its privileges.
constexpr int kCannotDropPrivileges = 77;

/// Runs fn in a forked child as the user "nobody", so that file permissions apply (root
/// ignores them). Without root, fn simply runs as the current, ordinary user.
inline int RunAsOrdinaryUser(const std::function<int()>& fn) {
    return RunInChild([&] {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0)
                return kCannotDropPrivileges;
        }
        return fn();
    });
}

/// Runs fn in a forked child whose files cannot grow beyond bytes (RLIMIT_FSIZE): writes past
/// the limit fail with EFBIG, as a full disk fails them with ENOSPC.
inline int RunWithFileSizeLimit(rlim_t bytes, const std::function<int()>& fn) {
    return RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kCannotDropPrivileges;
        return fn();
    });
}

/// True in a build with AddressSanitizer, whose shadow memory needs an unlimited address space.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

/// Limits the calling process's address space to what it uses now plus extra bytes, so that a
/// larger allocation fails; false (nothing limited) under AddressSanitizer or on failure. Call
/// it in a child (RunInChild).
inline bool LimitAddressSpace(std::size_t extra) {
    if (kAddressSanitizer)
        return false;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm)
        std::fclose(statm);
    if (!read)
        return false;
    const rlim_t bytes = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + extra;
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace testutil
