/*
 * Exercises WriteFileSafely in NoReplace and Replace modes, RewriteFileInPlace and
 * RemoveLeftoverTemporaries against the real file system. Each test works in its own temporary
 * directory, or a small tmpfs when one can be mounted. After each write the test lists the
 * directory, so a temporary left behind on success or failure makes it fail. Failures are checked
 * by their text, which is the target path, a colon and the system's message for the error, and in
 * places also by errorNumber.
 */
#include "platform/safe_write.h"

#include "../support/conditions.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::ReplaceMode;
using platform::WriteFileSafely;

using testutil::Names;

namespace {

// Keeps the permission bits together with setuid, setgid and sticky; the zero-initialised stat
// makes a failed call report 0.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// umask is process-wide and returns the mask it replaces; the destructor puts that mask back so
// later tests see the usual value.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

TEST(SafeWrite, NewFileGetsTheBytesAndThePlainCreateMode) {
    struct Case {
        mode_t mask;
        mode_t expected;
    };
    // A new file gets 0666 with the umask taken away: 0666 & ~022 = 0644, 0666 & ~077 = 0600, 0666
    // & ~002 = 0664.
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        testutil::TempDir dir;
        UmaskScope scope(c.mask);
        // The length argument keeps the embedded NUL, so the seven bytes read back show the writer
        // copies by length rather than stopping at the first zero.
        const std::string bytes("abc\0def", 7);
        const auto result = WriteFileSafely(dir / "a.spoR", bytes, ReplaceMode::NoReplace);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(testutil::ReadBytes(dir / "a.spoR"), bytes);
        EXPECT_EQ(ModeOf(dir / "a.spoR"), c.expected) << std::oct << c.mask;
        // Only the target remains, so the temporary used for the write did not stay behind.
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.spoR"});
    }
}

TEST(SafeWrite, NoReplaceRefusesAnExistingFileOrLinkAndLeavesThemAlone) {
    testutil::TempDir dir;
    testutil::WriteBytes(dir / "outside", "precious");
    testutil::WriteBytes(dir / "file", "old");
    // The link points at an existing file, so refusing it shows that NoReplace treats the link
    // name itself as taken and never writes through it.
    fs::create_symlink(dir / "outside", dir / "link");
    for (const char* name : {"file", "link"}) {
        const auto result = WriteFileSafely(dir / name, "new", ReplaceMode::NoReplace);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.errorNumber, EEXIST);
        EXPECT_EQ(result.error, (dir / name).string() + ": File exists");
    }
    EXPECT_EQ(testutil::ReadBytes(dir / "file"), "old");
    EXPECT_EQ(testutil::ReadBytes(dir / "outside"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"file", "link", "outside"}));
}

TEST(SafeWrite, ReplaceKeepsModeAndLinks) {
    testutil::TempDir dir;
    testutil::WriteBytes(dir / "settings.ini", "old");
    // 0640 is not what any of the umasks above would give, so finding it afterwards shows Replace
    // carries the old file's mode over.
    fs::permissions(dir / "settings.ini", fs::perms(0640));
    // The relative target resolves inside dir; writing through alias.ini must land in settings.ini
    // and leave alias.ini a link.
    fs::create_symlink("settings.ini", dir / "alias.ini");

    ASSERT_TRUE(WriteFileSafely(dir / "alias.ini", "new", ReplaceMode::Replace));
    EXPECT_TRUE(fs::is_symlink(dir / "alias.ini"));
    EXPECT_EQ(testutil::ReadBytes(dir / "settings.ini"), "new");
    EXPECT_EQ(ModeOf(dir / "settings.ini"), 0640u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"alias.ini", "settings.ini"}));
}

TEST(SafeWrite, FullFileSystemKeepsTheOldFileAndLeavesNoTemporary) {
    // 256 KiB is more than either the small tmpfs or the 64 KiB size limit below lets through.
    const std::string big(256 * 1024, 'x');
    testutil::SmallTmpfs tmpfs;
    if (tmpfs.Mounted()) {
        testutil::WriteBytes(tmpfs.Path() / "keep.ini", "old");
        const auto result = WriteFileSafely(tmpfs.Path() / "keep.ini", big, ReplaceMode::Replace);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, (tmpfs.Path() / "keep.ini").string() + ": No space left on device");
        EXPECT_EQ(testutil::ReadBytes(tmpfs.Path() / "keep.ini"), "old");
        EXPECT_EQ(Names(tmpfs.Path()), std::vector<std::string>{"keep.ini"});
        return;
    }
    // Without the right to mount, a file size limit makes the same write fail.
    testutil::TempDir dir;
    testutil::WriteBytes(dir / "keep.ini", "old");
    // The callable gives 0 only when the write failed with EFBIG, the error a file size limit
    // produces.
    const int code = testutil::RunWithFileSizeLimit(64 * 1024, [&] {
        const auto result = WriteFileSafely(dir / "keep.ini", big, ReplaceMode::Replace);
        return !result && result.errorNumber == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testutil::ReadBytes(dir / "keep.ini"), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"keep.ini"});
}

TEST(SafeWrite, FolderThatCannotBeWritten) {
    testutil::TempDir dir;
    fs::create_directory(dir / "ro");
    testutil::WriteBytes(dir / "ro" / "kept", "old");
    // The outer folder stays searchable so the ordinary user can reach ro; ro allows entry and
    // listing but no new names, and kept may be written by anyone.
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(dir / "ro", fs::perms(0555));
    fs::permissions(dir / "ro" / "kept", fs::perms(0666));
    const int code = testutil::RunAsOrdinaryUser([&] {
        const auto result = WriteFileSafely(dir / "ro" / "new", "x", ReplaceMode::NoReplace);
        // noTemporary must be set, meaning the write failed before any temporary file existed.
        if (result || !result.noTemporary ||
            result.error != (dir / "ro" / "new").string() + ": Permission denied")
            return 1;
        // The folder stays closed, but a file in it that may be written is rewritten in place.
        return platform::RewriteFileInPlace(dir / "ro" / "kept", "newer") ? 0 : 2;
    });
    // Without a way to drop root, the folder's mode would not stop the write, so the test cannot
    // mean anything.
    if (code == testutil::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testutil::ReadBytes(dir / "ro" / "kept"), "newer");
    EXPECT_EQ(Names(dir / "ro"), std::vector<std::string>{"kept"});
}

TEST(SafeWrite, MissingFolderGivesTheReason) {
    testutil::TempDir dir;
    const auto result = WriteFileSafely(dir / "none" / "a", "x", ReplaceMode::NoReplace);
    EXPECT_EQ(result.error, (dir / "none" / "a").string() + ": No such file or directory");
}

TEST(SafeWrite, RewriteInPlacePutsTheOldBytesBackWhenTheDiskIsFull) {
    testutil::SmallTmpfs tmpfs;
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path file = tmpfs.Path() / "keep.ini";
    testutil::WriteBytes(file, std::string(5000, 'o'));
    // The hard link shares the file's inode, so twin.ini only shows new bytes if the rewrite
    // changed that inode rather than putting a new file under the name.
    fs::create_hard_link(file, tmpfs.Path() / "twin.ini");
    tmpfs.Fill();
    // Growing 5000 bytes to 20000 on the full tmpfs fails, and the original 5000 bytes must be
    // written back.
    EXPECT_FALSE(platform::RewriteFileInPlace(file, std::string(20000, 'n')));
    EXPECT_EQ(testutil::ReadBytes(file), std::string(5000, 'o'));
    fs::remove(tmpfs.Path() / "filler");
    // With the filler gone a shorter rewrite succeeds; twin.ini reading exactly "short" also shows
    // the file was cut to the new length.
    ASSERT_TRUE(platform::RewriteFileInPlace(file, "short"));
    EXPECT_EQ(testutil::ReadBytes(tmpfs.Path() / "twin.ini"), "short");
}

TEST(SafeWrite, LeftoverTemporariesOfOneTargetAreRemoved) {
    testutil::TempDir dir;
    // Only the first name is a temporary of 01Trend00.spoR with a token like the writer's; the
    // second belongs to another target and the third has a token of another form, so both stay.
    for (const char* name : {".01Trend00.spoR.aB3xY9zQ.tmp", ".01Trend01.spoR.aB3xY9zQ.tmp",
                             ".01Trend00.spoR.short.tmp", "01Trend00.spoR"})
        testutil::WriteBytes(dir / name, "x");
    platform::RemoveLeftoverTemporaries(dir / "01Trend00.spoR");
    EXPECT_EQ(Names(dir.Path()),
              (std::vector<std::string>{".01Trend00.spoR.short.tmp", ".01Trend01.spoR.aB3xY9zQ.tmp",
                                        "01Trend00.spoR"}));
}
