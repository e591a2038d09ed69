#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace report {

/// A file that EDFlib writes into memory. EDFlib opens its output by path; while an
/// EdfMemoryOutput lives, opening its Path() gives a stream over a buffer instead of a file, so
/// that an export needs no system call per data record (EDFlib flushes after each one). The
/// programs are linked with --wrap=fopen64 so that EDFlib's open comes here first; every other
/// path goes on to the system.
class EdfMemoryOutput {
public:
    EdfMemoryOutput();
    ~EdfMemoryOutput();
    EdfMemoryOutput(const EdfMemoryOutput&) = delete;
    EdfMemoryOutput& operator=(const EdfMemoryOutput&) = delete;

    /// The path to hand to EDFlib. It lies in a folder nobody can create files in, so an open
    /// that is not diverted fails instead of writing somewhere.
    const std::string& Path() const { return m_path; }
    /// Whether the path was opened (and diverted into memory).
    bool WasOpened() const { return m_opened; }
    /// Hands over the bytes written (the whole file once EDFlib closed it), leaving none.
    std::string TakeBytes() { return std::move(m_bytes); }

private:
    friend struct MemoryStream;

    std::string m_path;
    std::string m_bytes;
    std::size_t m_position = 0;
    bool m_opened = false;
};

} // namespace report
