#pragma once

// Opening the files the program reads without hanging on a named pipe or a device: anything that
// is not a regular file is refused with a reason.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

/// The reason given for an input that is a named pipe, a device or a socket.
std::error_code NotRegularFileError();

/// Opens path with a std::fopen mode ("rb" or "r+b") without blocking, refusing anything but a
/// regular file (a folder gives "Is a directory"). Null with error set on failure.
std::FILE* OpenRegularFile(const std::filesystem::path& path, const char* mode,
                           std::error_code& error);

/// Reads a whole regular file of at most maxBytes into bytes; false with error set when it cannot
/// be opened or read, is not a regular file, or is larger (EFBIG).
bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error,
                     std::size_t maxBytes = 64 * 1024 * 1024);

} // namespace platform
