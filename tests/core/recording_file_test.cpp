/*
 * Checks reading and writing of recording files: a header followed by fixed-size pulse and SpO2
 * records, saved as a .spoR file with a .csv beside it. Opening picks the record size from the
 * file length and refuses broken or unusual files without changing them. In Review mode, opening
 * rewrites files with the older 344-byte header to the current 664-byte one in place.
 * ConvertInPlace repeats that shift independently so the bytes can be compared. Tests that need a
 * failing disk, an ordinary user or a limited address space work in a child process and report
 * through its exit code.
 */
#include "recording/recording_file.h"

#include "../support/conditions.h"
#include "../support/recording_files.h"
#include "temp_dir.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using namespace recording;
using testfiles::ExamplePerson;
using testfiles::MakeRecording;
using testfiles::Pair;
using testfiles::Pattern;
using testutil::ReadBytes;
using testutil::TempDir;
using testutil::WriteBytes;

namespace {

// Builds a recording with the older 344-byte header and fills in a start time, a name whose second
// byte is not ASCII, height, sex, and a 256-byte comments field with no terminator, which decoding
// is expected to cut to 255 characters.
std::string OldHeaderRecording(const std::vector<Pair>& samples, std::size_t recordSize) {
    std::string bytes =
        MakeRecording(344, static_cast<std::int32_t>(samples.size()), samples, recordSize);
    const char start[] = "12/31/99 23:59:58";
    std::memcpy(&bytes[8], start, sizeof start - 1);
    bytes[40] = 'J';
    bytes[41] = '\xE9'; // e acute in Windows-1252
    testfiles::PutInt32(bytes, 72, 165);
    testfiles::PutInt32(bytes, 84, 2);
    std::memset(&bytes[88], 'c', 256); // comments without a terminating zero
    return bytes;
}

// The old in-place conversion: the new header at offset 0, then the samples moved up by
// 320 bytes in 320-byte chunks, each read before the write that would overwrite it.
void ConvertInPlace(const fs::path& path, const RecordingHeader& header) {
    // Writing the 664-byte header first overwrites bytes 344 to 663, exactly the first 320-byte
    // chunk, so that chunk is read beforehand. After that, chunk k, read from 344 + 320k, is
    // written to 664 + 320k, which is where chunk k + 1 lies. The next chunk is therefore read
    // into the other buffer before each write.
    UniqueFile f = OpenFile(path, "r+b");
    ASSERT_TRUE(f);
    fseeko(f.get(), 0, SEEK_END);
    // The length is taken before any write, since the file grows by 320 bytes as the chunks move
    // up.
    const long long length = ftello(f.get());
    char a[320] = {}, b[320] = {};
    char* bufA = a;
    char* bufB = b;
    fseeko(f.get(), 344, SEEK_SET);
    std::size_t last = std::fread(bufA, 1, 320, f.get());
    const auto bytes = header.Encode();
    fseeko(f.get(), 0, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    long long writeAt = 664, readAt = 344 + static_cast<long long>(last);
    // The loop ends once a chunk has been written and no further bytes were read, that is when
    // readAt has reached the old length.
    while (last > 0) {
        std::swap(bufA, bufB);
        const std::size_t toWrite = last;
        last = 0;
        if (readAt < length) {
            fseeko(f.get(), readAt, SEEK_SET);
            last = std::fread(bufA, 1, 320, f.get());
        }
        fseeko(f.get(), writeAt, SEEK_SET);
        std::fwrite(bufB, 1, toWrite, f.get());
        writeAt += static_cast<long long>(toWrite);
        readAt += static_cast<long long>(last);
    }
}

// A failing ASSERT here leaves only this helper, not the calling test; samples are compared index
// by index.
void ExpectSamples(const CSampleStore& store, const std::vector<Pair>& samples) {
    ASSERT_EQ(store.GetCount(), samples.size());
    for (std::uint32_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(store.GetItem(i)->pulse, samples[i].pulse) << i;
        ASSERT_EQ(store.GetItem(i)->spo2, samples[i].spo2) << i;
    }
}

bool RunningAsRoot() {
    return geteuid() == 0;
}

} // namespace

// SaveRecording fills in the sample count and start time of the header it is given, so the header
// read back must equal it. With 2-byte records the .spoR is 664 + 2 × 1000 = 2664 bytes.
TEST(RecordingFile, SaveThenOpenGivesSameHeaderAndSamples) {
    TempDir dir;
    CSampleStore store;
    store.SetReferenceTime(1709647629);
    const auto samples = Pattern(1000);
    for (const Pair& p : samples)
        store.AppendSample(p.pulse, p.spo2);
    RecordingHeader header = ExamplePerson();
    const fs::path saved = SaveRecording(store, header, "night", dir / "Data").path;
    ASSERT_EQ(saved, dir / "Data" / "night");
    EXPECT_EQ(header.sampleCount, 1000);
    EXPECT_EQ(header.startTime, store.GetStartTimeText());
    EXPECT_EQ(fs::file_size(saved.string() + ".spoR"), 664u + 2 * 1000);
    EXPECT_EQ(ReadBytes(saved.string() + ".csv"), MakeCsvText(store));

    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Review}) {
        CSampleStore reopened;
        reopened.AppendSample(1, 1); // a store with data is cleared first
        RecordingHeader read;
        OpenDetails details;
        ASSERT_EQ(OpenRecording(saved.string() + ".spoR", mode, read, reopened, &details),
                  OpenResult::Opened);
        EXPECT_EQ(read, header);
        EXPECT_EQ(details.recordSize, 2);
        EXPECT_EQ(details.headerSizeOnDisk, 664);
        ExpectSamples(reopened, samples);
        EXPECT_EQ(reopened.GetCleanSpO2().size(), 1000u); // analysed
    }
}

// The CSV lists SpO2 before pulse although AppendSample takes pulse first, quotes every field and
// ends each line with CR LF.
TEST(RecordingFile, CsvTextByteForByte) {
    CSampleStore store;
    store.AppendSample(70, 97);
    store.AppendSample(71, 96);
    EXPECT_EQ(MakeCsvText(store), "\"SPO2\",\"PULSE\"\r\n\"97\",\"70\"\r\n\"96\",\"71\"\r\n");
}

// An empty store or an empty name is not saved. A later save under a taken name gets "_new_at_",
// another underscore and a 14-digit timestamp, as the pattern below matches.
TEST(RecordingFile, SaveNamesAgainstCollisionsAndSkipsEmptyStores) {
    TempDir dir;
    const fs::path data = dir / "Data";
    CSampleStore store;
    RecordingHeader header;
    const SaveResult none = SaveRecording(store, header, "night", data);
    EXPECT_FALSE(none.Saved());
    EXPECT_EQ(none.error, "") << "an empty store is nothing to save, not a failure";
    EXPECT_FALSE(fs::exists(data / "night.spoR"));
    store.AppendSample(70, 97);
    EXPECT_FALSE(SaveRecording(store, header, "", data).Saved());

    EXPECT_EQ(SaveRecording(store, header, "night", data).path, data / "night");
    const std::regex suffixed(".*/night_new_at__20[0-9]{12}");
    const fs::path second = SaveRecording(store, header, "night", data).path;
    EXPECT_TRUE(std::regex_match(second.string(), suffixed)) << second;
    EXPECT_TRUE(fs::exists(second.string() + ".spoR"));
    EXPECT_TRUE(fs::exists(second.string() + ".csv"));
    // A name that already carries the suffix gets it replaced, not doubled.
    const fs::path third = SaveRecording(store, header, second.filename(), data).path;
    EXPECT_TRUE(std::regex_match(third.string(), suffixed)) << third;
    EXPECT_NE(third, second);

    // A name that starts with a separator still stays inside the folder.
    EXPECT_EQ(SaveRecording(store, header, "/rooted", data).path, data / "rooted");
    EXPECT_TRUE(fs::exists(data / "rooted.spoR"));

    // Only a .csv in the way also counts as a collision, and is never replaced.
    WriteBytes(data / "lonely.csv", "x");
    EXPECT_NE(SaveRecording(store, header, "lonely", data).path, data / "lonely");
    EXPECT_EQ(ReadBytes(data / "lonely.csv"), "x");
}

TEST(RecordingFile, SavesWithinOneSecondGetDistinctNamesWithoutWaiting) {
    TempDir dir;
    CSampleStore store;
    store.AppendSample(70, 97);
    RecordingHeader header;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        const SaveResult saved = SaveRecording(store, header, "burst", dir.Path());
        ASSERT_TRUE(saved.Saved()) << saved.error;
        names.push_back(saved.path.filename().string());
    }
    // The suffix moves on by a second for each name already taken in the same second, so the
    // names stay in the order of saving.
    EXPECT_EQ(names[0], "burst");
    // The first name has no suffix, so ordering is checked among the suffixed ones; sort and
    // unique then show that no two saves share a name.
    for (int i = 2; i < 10; ++i)
        EXPECT_LT(names[i - 1], names[i]) << i;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

// The expected error is the full path of the file that could not be made, a colon, and the
// system's text for the cause. When Data is a plain file, Data itself is the failing path.
TEST(RecordingFile, AFailedSaveSaysWhyAndLeavesNoHalfRecording) {
    CSampleStore store;
    for (const Pair& p : Pattern(1000))
        store.AppendSample(p.pulse, p.spo2);
    // Each case saves in its folder "Data" under the condition it makes, in a child process,
    // and checks there: no file is left, and the reason names the file and the cause.
    struct Case {
        const char* what;
        std::function<int(const std::function<int()>&)> run; // runs the save under the condition
        std::function<void(const fs::path& data)> arrange;
        std::string failingFile;
        std::string reason;
    };
    const auto plain = [](const std::function<int()>& fn) { return fn(); };
    const auto sizeLimit = [](const std::function<int()>& fn) {
        // The 2664-byte .spoR fits, the 12-kB .csv does not.
        return testutil::RunWithFileSizeLimit(4096, fn);
    };
    const auto ordinaryUser = [](const std::function<int()>& fn) {
        return testutil::RunAsOrdinaryUser(fn);
    };
    // The small tmpfs is made before the cases but used only for the full-disk check after them;
    // Mounted tells whether it could be made.
    testutil::SmallTmpfs tmpfs(64 * 1024);
    const Case cases[] = {
        {"Data is a file", plain, [](const fs::path& data) { WriteBytes(data, "not a folder"); },
         "Data", "Not a directory"},
        {"the disk takes the .spoR but not the .csv",
         sizeLimit,
         {},
         "Data/night.csv",
         "File too large"},
        {"a read-only folder", ordinaryUser,
         [](const fs::path& data) {
             fs::create_directories(data);
             // A user other than the owner may pass through the parent and may read and enter Data
             // but not create files in it, so the save is expected to fail at its first file,
             // night.spoR.
             fs::permissions(data.parent_path(),
                             fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
             fs::permissions(data, fs::perms::owner_all | fs::perms::others_read |
                                       fs::perms::others_exec);
         },
         "Data/night.spoR", "Permission denied"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path data = dir / "Data";
        if (c.arrange)
            c.arrange(data);
        const std::string expected = (dir / c.failingFile).string() + ": " + c.reason;
        const int status = c.run([&] {
            RecordingHeader header;
            const SaveResult saved = SaveRecording(store, header, "night", data);
            const bool ok = !saved.Saved() && saved.error == expected &&
                            !fs::exists(data / "night.spoR") && !fs::exists(data / "night.csv");
            if (!ok)
                std::fprintf(stderr, "saved %s, error \"%s\"\n", saved.path.c_str(),
                             saved.error.c_str());
            return ok ? 0 : 1;
        });
        // Where the child cannot switch to an ordinary user, that case is skipped and the others
        // still run.
        if (status == testutil::kCannotDropPrivileges)
            continue;
        EXPECT_EQ(status, 0) << c.what << ": want \"" << expected << "\"";
    }

    // A full disk; once space is freed the same name is free for the next try.
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path data = tmpfs.Path() / "Data";
    fs::create_directories(data);
    tmpfs.Fill();
    RecordingHeader header;
    SaveResult saved = SaveRecording(store, header, "night", data);
    EXPECT_FALSE(saved.Saved());
    EXPECT_NE(saved.error.find(": No space left on device"), std::string::npos) << saved.error;
    EXPECT_TRUE(fs::is_empty(data)) << "no half recording";
    fs::remove(tmpfs.Path() / "filler");
    // The retry gets the plain name, so the failed save left neither a file nor a taken name
    // behind.
    saved = SaveRecording(store, header, "night", data);
    EXPECT_EQ(saved.path, data / "night") << saved.error;
}

// The longest suffix is 8 + 15 + 5 = 28 characters, so under a 255-byte name limit a base of 227
// characters fits and 228 does not. The check works before the folder exists.
TEST(RecordingFile, NamesTooLongForTheFileSystemAreRefusedBeforehand) {
    TempDir dir;
    const fs::path data = dir / "Data";
    EXPECT_TRUE(RecordingNameFits("night", data)) << "the folder is made later";
    // The longest name a save can give is the name, "_new_at_", "_YYYYMMDDhhmmss" and ".spoR".
    EXPECT_TRUE(RecordingNameFits(std::string(255 - 28, 'n'), data));
    EXPECT_FALSE(RecordingNameFits(std::string(255 - 27, 'n'), data));
    EXPECT_FALSE(RecordingNameFits(std::string(300, 'n'), data));
    // What fits is saved under every name the rule can give it.
    CSampleStore store;
    store.AppendSample(70, 97);
    RecordingHeader header;
    const std::string longest(255 - 28, 'n');
    // The first save uses the plain name and the second the suffixed one, so both name lengths the
    // rule can give are actually written.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(SaveRecording(store, header, longest, data).Saved()) << i;
}

// With 7 samples the data after the 664-byte header is 14, 35 or 42 bytes, and the size that
// matches the header's count is chosen. One extra byte, a zero count followed by data, a negative
// count, or a count beyond the data leaves no size that fits, which gives Broken. A header stating
// another size, or a file shorter than its header, gives FormatError.
TEST(RecordingFile, RecordLayoutChosenByFileLength) {
    const auto samples = Pattern(7);
    struct Case {
        const char* what;
        std::string bytes;
        OpenResult result;
        int recordSize;
    };
    std::string tooLong = MakeRecording(664, 7, samples, 2) + "x";
    std::string zeroWithData = MakeRecording(664, 0, samples, 2);
    const Case cases[] = {
        {"2-byte records", MakeRecording(664, 7, samples, 2), OpenResult::Opened, 2},
        {"5-byte records", MakeRecording(664, 7, samples, 5), OpenResult::Opened, 5},
        {"6-byte records", MakeRecording(664, 7, samples, 6), OpenResult::Opened, 6},
        {"one byte too many", tooLong, OpenResult::Broken, 0},
        {"count says zero, data follows", zeroWithData, OpenResult::Broken, 0},
        {"negative count", MakeRecording(664, -2, {}, 2), OpenResult::Broken, 0},
        {"count far beyond the data", MakeRecording(664, 0x7FFFFFFF, samples, 2),
         OpenResult::Broken, 0},
        {"header size 663", MakeRecording(664, 7, samples, 2, 663), OpenResult::FormatError, 0},
        {"header size 0", MakeRecording(664, 7, samples, 2, 0), OpenResult::FormatError, 0},
        {"empty file", "", OpenResult::FormatError, 0},
        {"three bytes", std::string("\x98\x02\x00", 3), OpenResult::FormatError, 0},
        {"shorter than its header", MakeRecording(664, 0, {}).substr(0, 600),
         OpenResult::FormatError, 0},
        {"old header cut short", MakeRecording(344, 0, {}).substr(0, 300), OpenResult::FormatError,
         0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path file = dir / "r.spo";
        WriteBytes(file, c.bytes);
        // In both modes the file's bytes must stay as they were. A refused file leaves the store
        // empty, the caller's header untouched and the record size 0.
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Review}) {
            CSampleStore store;
            RecordingHeader header = ExamplePerson();
            OpenDetails details;
            EXPECT_EQ(OpenRecording(file, mode, header, store, &details), c.result) << c.what;
            EXPECT_EQ(details.recordSize, c.recordSize) << c.what;
            EXPECT_EQ(ReadBytes(file), c.bytes) << c.what << ": the file must not change";
            if (c.result == OpenResult::Opened) {
                ExpectSamples(store, samples);
            } else {
                EXPECT_EQ(store.GetCount(), 0u) << c.what;
                EXPECT_EQ(header, ExamplePerson()) << c.what;
            }
        }
    }
    // NotOpenable has no message text of its own; the system reason for it is reported in
    // OpenDetails.error.
    EXPECT_EQ(OpenResultMessage(OpenResult::FormatError),
              u"File format error, can not open this file!");
    EXPECT_EQ(OpenResultMessage(OpenResult::Broken), u"Data file broken.");
    EXPECT_EQ(OpenResultMessage(OpenResult::NotOpenable), u"");
}

// A count of 0 with no data after the header is a valid empty recording, and the store then has no
// average SpO2.
TEST(RecordingFile, ZeroSampleRecordingOpensEmpty) {
    TempDir dir;
    WriteBytes(dir / "empty.spoR", MakeRecording(664, 0, {}));
    CSampleStore store;
    RecordingHeader header;
    EXPECT_EQ(OpenRecording(dir / "empty.spoR", OpenMode::ReadOnly, header, store),
              OpenResult::Opened);
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_FALSE(store.GetAverageSpO2().has_value());
}

// Five samples beyond the default capacity make the store grow to exactly the sample count. The
// copy saved again has that count in its header and 664 + 2 × count bytes.
TEST(RecordingFile, CountBeyondCapacityGrowsTheStore) {
    TempDir dir;
    const auto samples = Pattern(CSampleStore::kDefaultCapacity + 5);
    WriteBytes(dir / "long.spo",
               MakeRecording(664, static_cast<std::int32_t>(samples.size()), samples, 2));
    CSampleStore store;
    RecordingHeader header;
    ASSERT_EQ(OpenRecording(dir / "long.spo", OpenMode::ReadOnly, header, store),
              OpenResult::Opened);
    EXPECT_EQ(store.GetCapacity(), samples.size());
    ExpectSamples(store, samples);
    // Saving it again claims exactly what was written.
    RecordingHeader saved;
    const fs::path path = SaveRecording(store, saved, "long", dir / "Data").path;
    EXPECT_EQ(saved.sampleCount, static_cast<std::int32_t>(samples.size()));
    EXPECT_EQ(fs::file_size(path.string() + ".spoR"), 664 + 2 * samples.size());
}

TEST(RecordingFile, OldHeaderConvertsToTheSameBytesAsTheInPlaceShift) {
    // 160 two-byte samples fill exactly one 320-byte chunk and 161 spill two bytes into a second,
    // so both chunk boundaries are covered; 0 and 1 cover an empty and a tiny file.
    for (std::size_t n : {0u, 1u, 160u, 161u, 500u}) {
        for (std::size_t recordSize : {2u, 5u}) {
            TempDir dir;
            const auto samples = Pattern(n);
            const std::string old = OldHeaderRecording(samples, recordSize);
            WriteBytes(dir / "old.spo", old);
            WriteBytes(dir / "reference.spo", old);

            // Viewing converts in memory only.
            CSampleStore viewed;
            RecordingHeader viewedHeader;
            OpenDetails details;
            ASSERT_EQ(
                OpenRecording(dir / "old.spo", OpenMode::ReadOnly, viewedHeader, viewed, &details),
                OpenResult::Opened);
            // The details report the on-disk 344-byte header, while the header handed back already
            // has the current size of 664.
            EXPECT_EQ(details.headerSizeOnDisk, 344);
            EXPECT_EQ(ReadBytes(dir / "old.spo"), old);
            ExpectSamples(viewed, samples);
            EXPECT_EQ(viewedHeader.size, 664);
            EXPECT_EQ(viewedHeader.name, u"J\u00e9");
            EXPECT_EQ(viewedHeader.startTime, u"12/31/99 23:59:58");
            EXPECT_EQ(viewedHeader.height, 165);
            EXPECT_EQ(viewedHeader.sex, 2);
            EXPECT_EQ(viewedHeader.comments, std::u16string(255, u'c'));

            CSampleStore store;
            RecordingHeader header;
            // Review converts the file on disk. It must then equal the reference shifted by
            // ConvertInPlace byte for byte, be 320 bytes longer, and leave no third file in the
            // folder.
            ASSERT_EQ(OpenRecording(dir / "old.spo", OpenMode::Review, header, store),
                      OpenResult::Opened);
            EXPECT_EQ(header, viewedHeader);
            ExpectSamples(store, samples);
            ConvertInPlace(
                dir / "reference.spo",
                RecordingHeader::DecodeOld(reinterpret_cast<const std::uint8_t*>(old.data())));
            EXPECT_EQ(ReadBytes(dir / "old.spo"), ReadBytes(dir / "reference.spo"))
                << n << " samples of " << recordSize;
            EXPECT_EQ(fs::file_size(dir / "old.spo"), old.size() + 320);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2);

            // Opened again it is a current file.
            OpenDetails again;
            ASSERT_EQ(OpenRecording(dir / "old.spo", OpenMode::Review, header, store, &again),
                      OpenResult::Opened);
            EXPECT_EQ(again.headerSizeOnDisk, 664);
            EXPECT_EQ(header, viewedHeader);
        }
    }
}

// Three bytes beyond the last record make the old file Broken, and Review leaves it unconverted.
TEST(RecordingFile, BrokenOldFileIsNotConverted) {
    TempDir dir;
    const std::string old = OldHeaderRecording(Pattern(10), 2) + "xyz";
    WriteBytes(dir / "old.spo", old);
    CSampleStore store;
    RecordingHeader header;
    EXPECT_EQ(OpenRecording(dir / "old.spo", OpenMode::Review, header, store), OpenResult::Broken);
    EXPECT_EQ(ReadBytes(dir / "old.spo"), old);
}

// A missing path gives the system's no-such-file error. A folder with a recording's name also
// fails to open, with some error set.
TEST(RecordingFile, UnopenableFilesGiveTheSystemReason) {
    TempDir dir;
    CSampleStore store;
    RecordingHeader header;
    OpenDetails details;
    EXPECT_EQ(OpenRecording(dir / "missing.spoR", OpenMode::ReadOnly, header, store, &details),
              OpenResult::NotOpenable);
    EXPECT_EQ(details.error, std::errc::no_such_file_or_directory);
    fs::create_directories(dir / "folder.spoR");
    EXPECT_EQ(OpenRecording(dir / "folder.spoR", OpenMode::ReadOnly, header, store, &details),
              OpenResult::NotOpenable);
    EXPECT_TRUE(details.error);
}

// The folder's and the file's permissions are the user's, not root's: these run as an ordinary
// user (skipped where that cannot be arranged).
TEST(RecordingFile, ReadOnlyFileIsNotOpenedForReviewButAReadOnlyFolderIsNoObstacle) {
    TempDir dir;
    const auto folder = dir / "closed";
    fs::create_directory(folder);
    const auto samples = Pattern(10);
    const std::string old = OldHeaderRecording(samples, 2);
    WriteBytes(folder / "readonly.spo", old);
    WriteBytes(folder / "old.spo", old);
    // Review must write the file, so the 0444 file is refused in that mode yet opens for viewing.
    // The 0666 old file can still be rewritten although the 0555 folder allows no new entries.
    fs::permissions(folder / "readonly.spo", fs::perms(0444));
    fs::permissions(folder / "old.spo", fs::perms(0666));
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(folder, fs::perms(0555));
    const int code = testutil::RunAsOrdinaryUser([&] {
        CSampleStore store;
        RecordingHeader header;
        if (OpenRecording(folder / "readonly.spo", OpenMode::Review, header, store) !=
                OpenResult::NotOpenable ||
            OpenRecording(folder / "readonly.spo", OpenMode::ReadOnly, header, store) !=
                OpenResult::Opened)
            return 1;
        // The writable old file is converted in place, since nothing can be created beside it.
        return OpenRecording(folder / "old.spo", OpenMode::Review, header, store) ==
                       OpenResult::Opened
                   ? 0
                   : 2;
    });
    if (code == testutil::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(folder / "readonly.spo"), old);
    WriteBytes(dir / "reference.spo", old);
    ConvertInPlace(dir / "reference.spo",
                   RecordingHeader::DecodeOld(reinterpret_cast<const std::uint8_t*>(old.data())));
    EXPECT_EQ(ReadBytes(folder / "old.spo"), ReadBytes(dir / "reference.spo"));
    // Two entries in the folder show that no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
}

// The header is written into the existing file. The hard link in the parent folder therefore sees
// the new bytes, the owner stays the test's own user, and the read-only folder still holds one
// entry.
TEST(RecordingFile, WriteBackInPlaceKeepsOwnerLinksAndWorksInAReadOnlyFolder) {
    TempDir dir;
    const auto folder = dir / "closed";
    fs::create_directory(folder);
    const auto samples = Pattern(300);
    const std::string original = MakeRecording(664, 300, samples, 2);
    WriteBytes(folder / "night.spoR", original);
    fs::create_hard_link(folder / "night.spoR", dir / "twin.spoR");
    fs::permissions(folder / "night.spoR", fs::perms(0666));
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(folder, fs::perms(0555));
    RecordingHeader edited = ExamplePerson();
    // The count is set to the 300 records the file holds, so the new header describes the data
    // kept after it.
    edited.sampleCount = 300;
    const int code = testutil::RunAsOrdinaryUser([&] {
        std::error_code error;
        return WriteBackHeader(folder / "night.spoR", edited, &error) ? 0 : 1;
    });
    if (code == testutil::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(code, 0);
    const auto encoded = edited.Encode();
    // Expected: the edited header's encoding followed by everything after the original 664-byte
    // header.
    const std::string expected = std::string(encoded.begin(), encoded.end()) + original.substr(664);
    EXPECT_EQ(ReadBytes(folder / "night.spoR"), expected);
    EXPECT_EQ(ReadBytes(dir / "twin.spoR"), expected);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "night.spoR").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid()); // not the user who saved it
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

// Converting in place keeps the owner, the group and the 0640 mode, and the file ends at 664 + 10
// × 2 = 684 bytes.
TEST(RecordingFile, ConvertedOldFileKeepsOwnerAndMode) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    WriteBytes(dir / "old.spo", OldHeaderRecording(Pattern(10), 2));
    ASSERT_EQ(::chown((dir / "old.spo").c_str(), 65534, 65534), 0);
    fs::permissions(dir / "old.spo", fs::perms(0640));
    CSampleStore store;
    RecordingHeader header;
    ASSERT_EQ(OpenRecording(dir / "old.spo", OpenMode::Review, header, store), OpenResult::Opened);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "old.spo").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 664 + 20);
}

TEST(RecordingFile, NamedPipesAndHugeCountsAreRefusedWithoutWaitingOrAllocating) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.spoR").c_str(), 0644), 0);
    // A count one above the limit, and a 2 GiB sparse file whose header count matches it.
    WriteBytes(dir / "week.spoR",
               MakeRecording(664, kMaxSampleCount, {}, 2) +
                   std::string(2 * static_cast<std::size_t>(kMaxSampleCount), 0));
    WriteBytes(dir / "over.spoR",
               MakeRecording(664, kMaxSampleCount + 1, {}, 2) +
                   std::string(2 * static_cast<std::size_t>(kMaxSampleCount + 1), 0));
    // 664 + 2 × ((1 << 30) − 332) is exactly 2^31 bytes, so the file length fits the count and
    // only the count's size can make it Broken.
    WriteBytes(dir / "huge.spoR", MakeRecording(664, (1 << 30) - 332, {}, 2));
    fs::resize_file(dir / "huge.spoR", std::uintmax_t(1) << 31);

    // A blocking open of the pipe would wait for a writer for ever; the child gives up after
    // 10 s. Its address space is limited, so that taking the huge count would fail quickly.
    const int code = testutil::RunInChild([&] {
        ::alarm(10);
        // 256 << 20 bytes is 256 MiB. The alarm set just before ends the child if an open blocks,
        // so the test fails instead of hanging.
        testutil::LimitAddressSpace(256 << 20);
        CSampleStore store;
        RecordingHeader header;
        OpenDetails details;
        // Return codes 1 to 3 tell which step failed: the pipe, the count at the limit, or a count
        // above it.
        for (const auto mode : {OpenMode::ReadOnly, OpenMode::Review})
            if (OpenRecording(dir / "pipe.spoR", mode, header, store, &details) !=
                    OpenResult::NotOpenable ||
                details.error.message() != "Not a regular file")
                return 1;
        // A count exactly at kMaxSampleCount still opens in full under this limit.
        if (OpenRecording(dir / "week.spoR", OpenMode::ReadOnly, header, store) !=
                OpenResult::Opened ||
            store.GetCount() != static_cast<std::uint32_t>(kMaxSampleCount))
            return 2;
        for (const char* name : {"over.spoR", "huge.spoR"})
            if (OpenRecording(dir / name, OpenMode::ReadOnly, header, store) != OpenResult::Broken)
                return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// Runs in a freshly started copy of the test program ("threadsafe" subprocess), whose heap holds
// no memory freed by earlier tests that the limited process could still use.
TEST(RecordingFileDeathTest, AllocationFailureIsAResultWithTheReason) {
    if (testutil::kAddressSanitizer)
        GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
    TempDir dir;
    WriteBytes(dir / "week.spoR",
               MakeRecording(664, kMaxSampleCount, {}, 2) +
                   std::string(2 * static_cast<std::size_t>(kMaxSampleCount), 0));
    // The style is saved and restored afterwards, so the threadsafe style applies only to this
    // death test.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 1 if it cannot limit itself, and with 0 only if opening under 1 MiB
    // fails as NotOpenable with not_enough_memory. _Exit ends the limited process without running
    // destructors or exit handlers.
    EXPECT_EXIT(
        {
            CSampleStore store;
            RecordingHeader header;
            OpenDetails details;
            if (!testutil::LimitAddressSpace(1 << 20))
                std::_Exit(1);
            const auto result =
                OpenRecording(dir / "week.spoR", OpenMode::ReadOnly, header, store, &details);
            std::_Exit(result == OpenResult::NotOpenable &&
                               details.error == std::errc::not_enough_memory
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Given the name without .spoR, WriteBackHeader adds it, replaces only the first 664 bytes and
// keeps the file's permission bits.
TEST(RecordingFile, WriteBackHeaderKeepsSamples) {
    TempDir dir;
    const auto samples = Pattern(300);
    const std::string original = MakeRecording(664, 300, samples, 2);
    WriteBytes(dir / "night.spoR", original);
    fs::permissions(dir / "night.spoR",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    RecordingHeader edited = ExamplePerson();
    edited.sampleCount = 300;
    EXPECT_TRUE(WriteBackHeader(dir / "night", edited)); // ".spoR" appended
    const std::string after = ReadBytes(dir / "night.spoR");
    const auto encoded = edited.Encode();
    EXPECT_EQ(after.substr(0, 664), std::string(encoded.begin(), encoded.end()));
    EXPECT_EQ(after.substr(664), original.substr(664));
    EXPECT_EQ(fs::status(dir / "night.spoR").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // An old file keeps its ".spo" name and gets the current header.
    WriteBytes(dir / "old.spo", OldHeaderRecording(samples, 2));
    // For the old file the header grows from 344 to 664 bytes, so the samples must move up.
    // Reading it back gives the edited header and the same samples.
    EXPECT_TRUE(WriteBackHeader(dir / "old.spo", edited));
    CSampleStore store;
    RecordingHeader read;
    ASSERT_EQ(OpenRecording(dir / "old.spo", OpenMode::ReadOnly, read, store), OpenResult::Opened);
    EXPECT_EQ(read, edited);
    ExpectSamples(store, samples);

    // Files that are not recordings are left alone.
    WriteBytes(dir / "other.spoR", "hello world");
    // A file that is not a recording is refused and left unchanged, and a missing file is refused
    // without being created.
    EXPECT_FALSE(WriteBackHeader(dir / "other.spoR", edited));
    EXPECT_EQ(ReadBytes(dir / "other.spoR"), "hello world");
    EXPECT_FALSE(WriteBackHeader(dir / "missing.spoR", edited));
    EXPECT_FALSE(fs::exists(dir / "missing.spoR"));
}
