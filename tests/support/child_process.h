#pragma once

// Runs a program as a child process with its output on pipes, for tests that drive the
// command line as a user would. Header-only so that every test program can use it.

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    /// Starts argv[0] with argv in directory cwd (unchanged when empty), with env added to the
    /// environment.
    ChildProcess(const std::vector<std::string>& argv, const std::string& cwd = {},
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
                ::_exit(127);
            for (const auto& [name, value] : env)
                ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~ChildProcess() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
        if (m_err >= 0)
            ::close(m_err);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits (at most timeoutMs) for the next whole stdout line containing text; true when it
    /// came. Lines read past are not looked at again.
    bool WaitForLine(const std::string& text, int timeoutMs = 10000) {
        const auto deadline = Now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t end; (end = m_stdout.find('\n', m_scanned)) != std::string::npos;) {
                const bool found =
                    m_stdout.substr(m_scanned, end - m_scanned).find(text) != std::string::npos;
                m_scanned = end + 1;
                if (found)
                    return true;
            }
            if (Now() >= deadline || (!Pump(deadline) && m_out < 0))
                return false;
        }
    }

    /// Sends a signal.
    void Signal(int signal) {
        if (m_pid > 0 && !m_exited)
            ::kill(m_pid, signal);
    }

    /// Waits (at most timeoutMs) for the exit; the exit status, or -1 on timeout or a signal.
    int Wait(int timeoutMs = 30000) {
        const auto deadline = Now() + std::chrono::milliseconds(timeoutMs);
        while (!m_exited) {
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_exited = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            Pump(deadline);
            if (Now() >= deadline)
                return -1;
        }
        while (m_out >= 0 || m_err >= 0) {
            if (!Pump(Now() + std::chrono::milliseconds(50)))
                break;
        }
        return m_status;
    }

    const std::string& Stdout() const { return m_stdout; }
    const std::string& Stderr() const { return m_stderr; }

private:
    static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

    /// Waits at most 50 ms (and not past deadline) for output and reads it; false when nothing
    /// came. A closed pipe is dropped.
    bool Pump(std::chrono::steady_clock::time_point deadline) {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (m_out < 0 && m_err < 0) {
            ::usleep(1000);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now()).count();
        const int wait = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 50)));
        if (::poll(fds, 2, wait) <= 0)
            return false;
        bool got = false;
        char buffer[4096];
        int* fd[2] = {&m_out, &m_err};
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(*fd[i], buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? m_stdout : m_stderr).append(buffer, static_cast<size_t>(n));
                got = true;
            } else {
                ::close(*fd[i]);
                *fd[i] = -1;
            }
        }
        return got;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_exited = false;
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
    size_t m_scanned = 0;
};

} // namespace testsupport
