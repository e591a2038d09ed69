/*
 * Runs the command-line program as a child process and collects its exit status, stdout and
 * stderr. Run makes two temporary files, forks, points the child's descriptors 1 and 2 at them and
 * execs OXALUNE_CLI. The parent waits, reads both files back with Slurp and removes them.
 */
#pragma once

// Runs oxalune-cli as a user would and captures its output.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clitest {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Runs OXALUNE_CLI with args (no shell involved); stdout and stderr go through temp files.
inline Result Run(const std::vector<std::string>& args) {
    char outName[] = "/tmp/oxalune_cli_outXXXXXX";
    char errName[] = "/tmp/oxalune_cli_errXXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    Result result;
    const pid_t pid = ::fork();
    // The child runs here; reaching _exit(127) means execv did not start the program.
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(OXALUNE_CLI));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(OXALUNE_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(outFd);
    ::close(errFd);
    // A child ended by a signal reports -1, the same as the default status.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Slurp(outName);
    result.err = Slurp(errName);
    ::unlink(outName);
    ::unlink(errName);
    return result;
}

} // namespace clitest
