#include "recording/recording_file.h"

#include "i18n/texts.h"
#include "platform/file_sync.h"
#include "platform/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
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

// Writes header followed by the bytes of source after its first oldHeaderSize bytes into a new
// file beside path, then renames it over path. The original stays whole until the rename.
bool ReplaceHeader(const fs::path& given, std::FILE* source, long oldHeaderSize,
                   const RecordingHeader& header, std::error_code& error) {
    std::error_code ec;
    // A link is kept; the file it points to is the one replaced.
    const fs::path path = fs::is_symlink(given, ec) ? fs::canonical(given, ec) : given;
    if (ec) {
        error = ec;
        return false;
    }
    const fs::perms perms = fs::status(path, ec).permissions();
    if (ec) {
        error = ec;
        return false;
    }
    fs::path temp;
    UniqueFile out;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        temp = path;
        temp += ".tmp" + std::to_string(attempt);
        errno = 0;
        out = OpenFile(temp, "wbx");
        if (!out && errno != EEXIST)
            break;
    }
    if (!out) {
        error = LastError();
        return false;
    }
    const auto fail = [&](std::error_code why) {
        error = why;
        out.reset();
        fs::remove(temp, ec);
        return false;
    };

    const auto bytes = header.Encode();
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size())
        return fail(LastError());
    if (fseeko(source, oldHeaderSize, SEEK_SET) != 0)
        return fail(LastError());
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), source);
        if (n > 0 && std::fwrite(chunk.data(), 1, n, out.get()) != n)
            return fail(LastError());
        if (n < chunk.size()) {
            if (std::ferror(source))
                return fail(LastError());
            break;
        }
    }
    if (!platform::SyncFile(out.get()))
        return fail(LastError());
    std::FILE* raw = out.release();
    if (std::fclose(raw) != 0)
        return fail(LastError());
    fs::permissions(temp, perms, ec);
    fs::rename(temp, path, ec);
    if (ec)
        return fail(ec);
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

    errno = 0;
    UniqueFile file = OpenFile(path, mode == OpenMode::Review ? "r+b" : "rb");
    if (!file)
        return notOpenable(LastError());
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
    if (read.sampleCount < 0)
        return OpenResult::Broken;
    const auto count = static_cast<std::uint32_t>(read.sampleCount);
    d.recordSize = CSampleStore::RecordSizeFor(length - d.headerSizeOnDisk, count);
    if (d.recordSize == 0)
        return OpenResult::Broken;

    long samplesAt = d.headerSizeOnDisk;
    if (d.headerSizeOnDisk == kOldSize && mode == OpenMode::Review) {
        std::error_code error;
        if (!ReplaceHeader(path, file.get(), kOldSize, read, error))
            return notOpenable(error);
        errno = 0;
        file = OpenFile(path, "rb");
        if (!file)
            return notOpenable(LastError());
        samplesAt = kSize;
    }

    errno = 0;
    switch (store.LoadSamples(file.get(), samplesAt, count)) {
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

    errno = 0;
    UniqueFile file = OpenFile(target, "r+b");
    if (!file) {
        e = LastError();
        return false;
    }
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
    return ReplaceHeader(target, file.get(), oldSize, written, e);
}

} // namespace recording
