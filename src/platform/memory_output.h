#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace platform {

/// A file that a library linked into the program writes into memory although it opens its
/// output by path (EDFlib does, and flushes after every data record, which would cost a system
/// call each). While a MemoryOutput lives, opening its Path() gives a stream over a buffer
/// instead of a file. The programs are linked with --wrap=fopen64, so that such an open comes
/// here first; every other path goes on to the system.
class MemoryOutput {
public:
    MemoryOutput();
    ~MemoryOutput();
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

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

} // namespace platform
