#include "recording/recording_file.h"

#include "i18n/texts.h"
#include "platform/input_file.h"
#include "platform/safe_write.h"
#include "text/utf16.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <new>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace recording {

namespace {

constexpr long kSize = static_cast<long>(RecordingHeader::kSize);
constexpr long kOldSize = static_cast<long>(RecordingHeader::kOldSize);

std::error_code LastError() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

long long FileLength(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return ftello(file);
}

std::int32_t Int32At(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// Opens a recording for reading (or reading and writing) without waiting on a named pipe or a
// device; anything but a regular file is refused with a reason.
UniqueFile OpenInput(const fs::path& path, bool write, std::error_code& error) {
    return UniqueFile(platform::OpenRegularFile(path, write ? "r+b" : "rb", error));
}

// Writes the 664-byte header at offset 0 of a file whose header already has that size: one
// pwrite, then fsync. Owner, permissions and hard links stay as they are.
bool WriteHeaderInPlace(std::FILE* file, const RecordingHeader& header, std::error_code& error) {
    const auto bytes = header.Encode();
    const int fd = fileno(file);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = LastError();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = LastError();
        return false;
    }
    return true;
}

// Turns a file with a 344-byte header into one with the 664-byte header, moving its samples by
// 320 bytes. The new file is written beside it and renamed over it (keeping the old file's owner
// and permission bits as far as the process may); where the folder cannot be written, the file
// itself is rewritten, its old bytes kept in memory and put back if that fails.
bool ConvertOldHeaderFile(const fs::path& path, std::FILE* source, const RecordingHeader& header,
                          std::error_code& error) {
    const long long length = FileLength(source);
    if (length < kOldSize) {
        error = length < 0 ? LastError() : std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const auto encoded = header.Encode();
    std::string bytes(encoded.begin(), encoded.end());
    // The sample count is bounded before this is reached, so the samples are a few MB at most.
    bytes.resize(kSize + static_cast<std::size_t>(length - kOldSize));
    if (fseeko(source, kOldSize, SEEK_SET) != 0 ||
        std::fread(&bytes[kSize], 1, bytes.size() - kSize, source) != bytes.size() - kSize) {
        error = std::ferror(source) ? LastError() : std::make_error_code(std::errc::io_error);
        return false;
    }
    auto written = platform::WriteFileSafely(path, bytes, platform::ReplaceMode::Replace);
    if (!written && written.noTemporary)
        written = platform::RewriteFileInPlace(path, bytes);
    if (!written) {
        error = std::error_code(written.errorNumber, std::generic_category());
        return false;
    }
    return true;
}

} // namespace

UniqueFile OpenFile(const fs::path& path, const char* mode) {
    return UniqueFile(std::fopen(path.c_str(), mode));
}

HeaderResult ReadHeader(std::FILE* file, RecordingHeader& header, long& sizeOnDisk) {
    std::uint8_t bytes[RecordingHeader::kSize];
    if (fseeko(file, 0, SEEK_SET) != 0)
        return HeaderResult::ReadFailed;
    if (std::fread(bytes, 1, 4, file) != 4)
        return std::ferror(file) ? HeaderResult::ReadFailed : HeaderResult::FormatError;
    const std::int32_t size = Int32At(bytes);
    if (size != kSize && size != kOldSize)
        return HeaderResult::FormatError;
    if (fseeko(file, 0, SEEK_SET) != 0)
        return HeaderResult::ReadFailed;
    if (std::fread(bytes, 1, static_cast<std::size_t>(size), file) !=
        static_cast<std::size_t>(size))
        return std::ferror(file) ? HeaderResult::ReadFailed : HeaderResult::FormatError;
    header = size == kSize ? RecordingHeader::Decode(bytes) : RecordingHeader::DecodeOld(bytes);
    sizeOnDisk = size;
    return HeaderResult::Read;
}

OpenResult OpenRecording(const fs::path& path, OpenMode mode, RecordingHeader& header,
                         CSampleStore& store, OpenDetails* details) {
    OpenDetails local;
    OpenDetails& d = details ? *details : local;
    d = OpenDetails();
    if (store.GetCount() > 0)
        store.Clear();
    const auto notOpenable = [&](std::error_code why) {
        d.error = why;
        return OpenResult::NotOpenable;
    };

    std::error_code openError;
    UniqueFile file = OpenInput(path, mode == OpenMode::Review, openError);
    if (!file)
        return notOpenable(openError);
    RecordingHeader read;
    errno = 0;
    switch (ReadHeader(file.get(), read, d.headerSizeOnDisk)) {
    case HeaderResult::Read:
        break;
    case HeaderResult::FormatError:
        return OpenResult::FormatError;
    case HeaderResult::ReadFailed:
        return notOpenable(LastError());
    }

    // The layout is checked before any conversion, so that a broken file stays as it was.
    const long long length = FileLength(file.get());
    if (length < 0)
        return notOpenable(LastError());
    // A count beyond a week of seconds is no real recording; taking it would only ask for
    // gigabytes of memory.
    if (read.sampleCount < 0 || read.sampleCount > kMaxSampleCount)
        return OpenResult::Broken;
    const auto count = static_cast<std::uint32_t>(read.sampleCount);
    d.recordSize = CSampleStore::RecordSizeFor(length - d.headerSizeOnDisk, count);
    if (d.recordSize == 0)
        return OpenResult::Broken;

    long samplesAt = d.headerSizeOnDisk;
    if (d.headerSizeOnDisk == kOldSize && mode == OpenMode::Review) {
        std::error_code error;
        if (!ConvertOldHeaderFile(path, file.get(), read, error))
            return notOpenable(error);
        file = OpenInput(path, false, error);
        if (!file)
            return notOpenable(error);
        samplesAt = kSize;
    }

    errno = 0;
    CSampleStore::LoadResult loaded = CSampleStore::LoadResult::ReadFailed;
    try {
        loaded = store.LoadSamples(file.get(), samplesAt, count);
    } catch (const std::bad_alloc&) {
        store.Clear();
        return notOpenable(std::make_error_code(std::errc::not_enough_memory));
    }
    switch (loaded) {
    case CSampleStore::LoadResult::Loaded:
        break;
    case CSampleStore::LoadResult::Broken:
        return OpenResult::Broken;
    case CSampleStore::LoadResult::ReadFailed:
        return notOpenable(LastError());
    }
    header = read;
    return OpenResult::Opened;
}

std::u16string OpenResultMessage(OpenResult result) {
    switch (result) {
    case OpenResult::FormatError:
        return GetText(10102);
    case OpenResult::Broken:
        return GetText(10116);
    default:
        return {};
    }
}

std::u16string NotOpenableMessage(const fs::path& path, const std::error_code& error) {
    return GetText(11080) + u"\n\n" + text::FromUtf8(path.string() + ": " + error.message());
}

std::string MakeCsvText(const CSampleStore& store) {
    const std::uint32_t n = std::min(store.GetCount(), store.GetCapacity());
    std::string csv = "\"SPO2\",\"PULSE\"\r\n";
    csv.reserve(csv.size() + static_cast<std::size_t>(n) * 14);
    char line[32];
    for (std::uint32_t i = 0; i < n; ++i) {
        const Sample* s = store.GetItem(i);
        const int len = std::snprintf(line, sizeof line, "\"%d\",\"%d\"\r\n", s->spo2, s->pulse);
        csv.append(line, static_cast<std::size_t>(len));
    }
    return csv;
}

namespace {

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path WithSuffix(const std::string& base, const char* extension) {
    return fs::path(base + extension);
}

const char kNewAt[] = "_new_at_";

/// "_YYYYMMDDhhmmss" of t in local time.
std::string TimeSuffix(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "_%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

/// Bytes the suffix rule adds at most: "_new_at_" and "_YYYYMMDDhhmmss", and ".spoR".
constexpr std::size_t kSuffixBytes = sizeof kNewAt - 1 + 15 + 5;

/// The .spoR bytes: the header, then two bytes (pulse, SpO2) per sample.
std::string RecordingBytes(const CSampleStore& store, const RecordingHeader& header,
                           std::uint32_t n) {
    const auto head = header.Encode();
    std::string bytes(head.begin(), head.end());
    bytes.reserve(bytes.size() + 2 * static_cast<std::size_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const Sample* s = store.GetItem(i);
        bytes += static_cast<char>(s->pulse);
        bytes += static_cast<char>(s->spo2);
    }
    return bytes;
}

} // namespace

SaveResult SaveRecording(const CSampleStore& store, RecordingHeader& header,
                         const fs::path& fileName, const fs::path& dataDir) {
    SaveResult result;
    if (store.GetCount() == 0 || fileName.empty())
        return result;
    const std::uint32_t n = std::min(store.GetCount(), store.GetCapacity());

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        result.error = platform::DescribeError(dataDir, ec ? ec.value() : ENOTDIR);
        return result;
    }

    header.size = static_cast<std::int32_t>(RecordingHeader::kSize);
    header.sampleCount = static_cast<std::int32_t>(n);
    header.startTime = store.GetStartTimeText().substr(0, RecordingHeader::kShortTextChars);
    const std::string recording = RecordingBytes(store, header, n);
    const std::string csv = MakeCsvText(store);

    // Joined as text: a file name that starts with a separator still lands inside dataDir.
    const std::string given = dataDir.string() + "/" + fileName.string();
    std::string base = given;
    const std::size_t at = base.find(kNewAt);
    if (at != std::string::npos && at != 0)
        base.erase(at);
    // A taken name gets the time suffix; when that name is taken too (several recordings in
    // one second), the suffix moves on to the next second instead of waiting for the clock.
    std::time_t suffixTime = std::time(nullptr);
    std::string name = given;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (attempt > 0 || Exists(WithSuffix(name, ".spoR")) || Exists(WithSuffix(name, ".csv"))) {
            do {
                name = base + kNewAt + TimeSuffix(suffixTime++);
            } while (Exists(WithSuffix(name, ".spoR")) || Exists(WithSuffix(name, ".csv")));
        }
        // A save never replaces a file: a name taken meanwhile moves on to the next one.
        const platform::WriteResult spoR = platform::WriteFileSafely(
            WithSuffix(name, ".spoR"), recording, platform::ReplaceMode::NoReplace);
        if (!spoR) {
            if (spoR.errorNumber == EEXIST)
                continue;
            result.error = spoR.error;
            return result;
        }
        const platform::WriteResult text = platform::WriteFileSafely(
            WithSuffix(name, ".csv"), csv, platform::ReplaceMode::NoReplace);
        if (!text) {
            // A recording is saved with its .csv or not at all, so that saving again finds
            // its name free.
            fs::remove(WithSuffix(name, ".spoR"), ec);
            if (text.errorNumber == EEXIST)
                continue;
            result.error = text.error;
            return result;
        }
        result.path = fs::path(name);
        return result;
    }
    result.error = platform::DescribeError(given, EEXIST);
    return result;
}

bool RecordingNameFits(const fs::path& fileName, const fs::path& dataDir) {
    // The limits of the folder the files go to, or of the folder it will be made in.
    fs::path folder = dataDir.empty() ? fs::path(".") : dataDir;
    std::error_code ec;
    while (!fs::is_directory(folder, ec) && folder.has_relative_path() && folder != ".")
        folder = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    long pathMax = ::pathconf(folder.c_str(), _PC_PATH_MAX);
    if (pathMax <= 0)
        pathMax = PATH_MAX;
    const std::string name = fileName.string();
    const std::size_t longestName = name.size() + kSuffixBytes;
    const std::size_t longestPath = fs::absolute(dataDir, ec).string().size() + 1 + longestName;
    return name.find('/') == std::string::npos &&
           longestName <= static_cast<std::size_t>(nameMax) &&
           longestPath < static_cast<std::size_t>(pathMax);
}

bool WriteBackHeader(const fs::path& path, const RecordingHeader& header, std::error_code* error) {
    std::error_code local;
    std::error_code& e = error ? *error : local;
    e.clear();
    fs::path target = path;
    const std::string s = path.string();
    const std::string tail = s.size() >= 4 ? s.substr(s.size() - 4) : s;
    if (tail != "spoR" && tail != ".spo")
        target += ".spoR";

    UniqueFile file = OpenInput(target, true, e);
    if (!file)
        return false;
    std::uint8_t sizeBytes[4];
    if (fseeko(file.get(), 0, SEEK_SET) != 0 || std::fread(sizeBytes, 1, 4, file.get()) != 4) {
        e = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const std::int32_t oldSize = Int32At(sizeBytes);
    if ((oldSize != kSize && oldSize != kOldSize) || FileLength(file.get()) < oldSize) {
        e = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    RecordingHeader written = header;
    written.size = static_cast<std::int32_t>(RecordingHeader::kSize);
    if (oldSize == kSize)
        return WriteHeaderInPlace(file.get(), written, e);
    return ConvertOldHeaderFile(target, file.get(), written, e);
}

} // namespace recording
