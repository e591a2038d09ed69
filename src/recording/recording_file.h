#pragma once

#include "recording/recording_header.h"
#include "recording/sample_store.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace recording {

/// Closes a std::FILE when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

/// Opens path with a std::fopen mode; null on failure (errno tells why).
UniqueFile OpenFile(const std::filesystem::path& path, const char* mode);

/// Largest sample count a recording may claim: a week of seconds. The store holds about a day and
/// the card converter writes one file per day, so a larger count only marks a broken file.
constexpr std::int32_t kMaxSampleCount = 604800;

/// Outcome of reading a header.
enum class HeaderResult {
    Read,        ///< header read (an old one converted in memory)
    FormatError, ///< header size neither 344 nor 664, or the file is shorter than its header
    ReadFailed,  ///< the file could not be read
};

/// Reads the header at the start of file into header, converting a 344-byte one in memory
/// (size becomes 664). sizeOnDisk receives the header size found in the file.
HeaderResult ReadHeader(std::FILE* file, RecordingHeader& header, long& sizeOnDisk);

/// How OpenRecording treats the file.
enum class OpenMode {
    /// Opened for reading and writing, as a reviewed file is; an old header is converted in the
    /// file (through a temporary file renamed over it, or in place where the folder cannot be
    /// written). A file that cannot be written is not opened.
    Review,
    /// Only read; an old header is converted in memory and the file is never touched.
    ReadOnly,
};

/// Outcome of OpenRecording.
enum class OpenResult {
    Opened,      ///< header and samples loaded and analysed
    FormatError, ///< "File format error, can not open this file!" (text 10102)
    Broken,      ///< the length fits no record layout: "Data file broken." (text 10116)
    NotOpenable, ///< the file could not be opened, read or converted (error tells why)
};

/// What OpenRecording found besides its result.
struct OpenDetails {
    long headerSizeOnDisk = 0; ///< 344 or 664 once the header was read
    int recordSize = 0;        ///< 2, 5 or 6 once the layout was found
    std::error_code error;     ///< the system's reason for NotOpenable
};

/// Loads the recording at path into header and store (the store is cleared first when it holds
/// samples). header is only replaced on success. Files with bad input are left as they were;
/// anything but a regular file is NotOpenable, a count above kMaxSampleCount Broken, and a
/// failed allocation NotOpenable with "Cannot allocate memory".
OpenResult OpenRecording(const std::filesystem::path& path, OpenMode mode, RecordingHeader& header,
                         CSampleStore& store, OpenDetails* details = nullptr);

/// The message the program shows for a failed open; empty for Opened and NotOpenable.
std::u16string OpenResultMessage(OpenResult result);

/// The message for a recording that could not be opened: "Can't open this recording." (text
/// 11080), an empty line, then the path and the system's reason.
std::u16string NotOpenableMessage(const std::filesystem::path& path, const std::error_code& error);

/// What SaveRecording did.
struct SaveResult {
    std::filesystem::path path; ///< the files written, without extension; empty when not saved
    std::string error;          ///< why the save failed: "path: reason"; empty unless it failed
    bool Saved() const { return !path.empty(); }
};

/// Writes store and header as name.spoR (664-byte header, two-byte samples) and name.csv in
/// dataDir (the program's is platform::DataFolder(); created when missing), name being fileName
/// with the "_new_at_" suffix rule applied against existing files; an existing file is never
/// replaced. Both files make a save: when the .csv cannot be written the .spoR is removed again.
/// Fills the header's sample count and start time. An empty store or name saves nothing and is no
/// failure.
SaveResult SaveRecording(const CSampleStore& store, RecordingHeader& header,
                         const std::filesystem::path& fileName,
                         const std::filesystem::path& dataDir);

/// True when every name SaveRecording can give fileName (the suffix rule included) fits the
/// file system of dataDir (or of its nearest existing parent folder).
bool RecordingNameFits(const std::filesystem::path& fileName, const std::filesystem::path& dataDir);

/// The CSV text of the store's samples: a "SPO2","PULSE" line, then one line per sample.
std::string MakeCsvText(const CSampleStore& store);

/// Writes the header of the recording at path (".spoR" appended unless the name ends in "spoR"
/// or ".spo") in place: one write of 664 bytes at offset 0, then fsync, so the file keeps its
/// owner and hard links and its folder need not be writable. A file that still has a 344-byte
/// header is converted as OpenRecording converts it. False (error tells why) when the file cannot
/// be opened for writing or does not start with a 344- or 664-byte header.
bool WriteBackHeader(const std::filesystem::path& path, const RecordingHeader& header,
                     std::error_code* error = nullptr);

} // namespace recording
