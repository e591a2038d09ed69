/*
 * Tests CIniFile, a settings file kept as UTF-16LE with a byte-order mark. The tests cover how
 * lines are parsed on load, how sections and sorted keys are written back with CR LF, and which
 * calls mark the object dirty. They also cover its behaviour on unreadable bytes, failed writes, a
 * read-only folder and a named pipe. Expectations are built with Utf16File and compared byte for
 * byte with ReadBytes. Several tests close a scope before checking the file, because the object
 * writes pending changes when it is destroyed; the last test covers the shared object returned by
 * GetSettingsFile.
 */
#include "../support/conditions.h"
#include "../support/temp_dir.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testutil::ReadBytes;
using testutil::TempDir;
using testutil::Utf16File;
using testutil::WriteBytes;

namespace {

// "<missing>" marks a failed lookup, so a stored empty value and an absent key give different
// results.
std::u16string Value(const CIniFile& ini, const std::u16string& section,
                     const std::u16string& key) {
    std::u16string value = u"unset";
    return ini.GetValue(section, key, value) ? value : u"<missing>";
}

} // namespace

TEST(IniFile, LoadsLinesAsTheFileFormatSays) {
    TempDir dir;
    const auto path = dir / "a.ini";
    // The lines cover a key before any section, text after a header's "]", blanks around names and
    // values, an empty key, a second '=', a bare CR line end, a line without '=', an unclosed
    // header, a repeated key, a repeated section and a last line with no line break.
    WriteBytes(path, Utf16File(u"top = 1\r\n"
                               u"  [General]  trailing\r\n"
                               u"language = English.lng  \r\n"
                               u"=skipped\r\n"
                               u"empty=\n"
                               u"a=b=c\r"
                               u"no separator here\r\n"
                               u"[unclosed\r\n"
                               u"\tafter = unclosed\r\n"
                               u"[ Other ]\r\n"
                               u"a=1\r\n"
                               u"a=2\r\n"
                               u"[General]\r\n"
                               u"language=second\r\n"
                               u"last=without line break"));
    CIniFile ini(path, false);
    EXPECT_FALSE(ini.IsDirty());
    // An unnamed section for "top", then General, Other and the second General, which is kept
    // apart from the first.
    ASSERT_EQ(ini.Sections().size(), 4u);
    EXPECT_EQ(ini.Sections()[0].name, u"");
    EXPECT_EQ(Value(ini, u"", u"top"), u"1");
    EXPECT_EQ(Value(ini, u"General", u"language"), u"English.lng");
    EXPECT_EQ(Value(ini, u"General", u"empty"), u"");
    EXPECT_EQ(Value(ini, u"General", u"a"), u"b=c");
    // A header without "]" is skipped, so its keys stay in the section before it.
    EXPECT_EQ(Value(ini, u"General", u"after"), u"unclosed");
    // language, empty, a and after: the line without '=' and the line with an empty key add
    // nothing.
    EXPECT_EQ(ini.Sections()[1].values.size(), 4u);
    // Of two equal keys in one section the later value is kept.
    EXPECT_EQ(Value(ini, u"Other", u"a"), u"2");
    // Lookups use the first section of a name; the last line lacks its line break.
    EXPECT_EQ(Value(ini, u"General", u"last"), u"<missing>");
    // Only language: the unterminated "last" line is dropped.
    EXPECT_EQ(ini.Sections()[3].values.size(), 1u);

    // Written back: both "General" sections, keys sorted, an empty line after every section.
    ASSERT_TRUE(ini.SetValue(u"General", u"language", u"Deutsch.lng", false));
    ASSERT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsDirty());
    // The unnamed section is written without a header, blanks around '=' are gone, and "top" and
    // the second General survive the round trip.
    EXPECT_EQ(ReadBytes(path), Utf16File(u"top=1\r\n"
                                         u"\r\n"
                                         u"[General]\r\n"
                                         u"a=b=c\r\n"
                                         u"after=unclosed\r\n"
                                         u"empty=\r\n"
                                         u"language=Deutsch.lng\r\n"
                                         u"\r\n"
                                         u"[Other]\r\n"
                                         u"a=2\r\n"
                                         u"\r\n"
                                         u"[General]\r\n"
                                         u"language=second\r\n"
                                         u"\r\n"));
}

TEST(IniFile, SortsKeysByUtf16CodeUnits) {
    TempDir dir;
    const auto path = dir / "sorted.ini";
    {
        // Created on a missing path, then written by the destructor at the end of the block.
        CIniFile ini(path, true);
        ASSERT_TRUE(ini.AddSection(u"S"));
        // U+FF21 sorts after the surrogate pair of U+1F600 in UTF-16, unlike in code points.
        for (const char16_t* key : {u"\uFF21", u"b", u"\U0001F600", u"a", u"B", u"\u00E4"})
            ASSERT_TRUE(ini.SetValue(u"S", key, u"x", true));
    }
    // UTF-16 code unit order: B (0x42), a, b, ä (0xE4), the high surrogate 0xD83D of U+1F600, then
    // U+FF21.
    EXPECT_EQ(ReadBytes(path), Utf16File(u"[S]\r\nB=x\r\na=x\r\nb=x\r\n\u00E4=x\r\n"
                                         u"\U0001F600=x\r\n\uFF21=x\r\n\r\n"));
}

TEST(IniFile, FirstStartWritesOnlyWhatChangedAndReopensClean) {
    TempDir dir;
    const auto path = dir / "Oxalune.ini";
    {
        CIniFile ini(path, true);
        EXPECT_TRUE(ini.Sections().empty());
        // Opening with create on a missing file writes just the byte-order mark at once.
        EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE", 2));
        EXPECT_TRUE(ini.AddSection(u"General"));
        EXPECT_FALSE(ini.AddSection(u"General"));
        // A new key with an empty value; the object is already dirty from AddSection, so the
        // block's end writes the file.
        EXPECT_TRUE(ini.SetValue(u"General", u"language", u"", true));
        EXPECT_TRUE(ini.SetValue(u"General", u"language", u"Deutsch.lng", false));
    }
    // No leading empty line: an object opened on a missing file has no unnamed section.
    const std::string written = Utf16File(u"[General]\r\nlanguage=Deutsch.lng\r\n\r\n");
    EXPECT_EQ(ReadBytes(path), written);
    {
        CIniFile ini(path, true);
        // Loading adds an unnamed section ahead of General, even though the file has no keys
        // outside a section.
        ASSERT_EQ(ini.Sections().size(), 2u);
        EXPECT_EQ(Value(ini, u"General", u"language"), u"Deutsch.lng");
        EXPECT_FALSE(ini.AddSection(u"General"));
        // Setting the stored value again is no change, so Save has nothing to write and returns
        // false, and the file stays as it was.
        EXPECT_TRUE(ini.SetValue(u"General", u"language", u"Deutsch.lng", true));
        EXPECT_FALSE(ini.IsDirty());
        EXPECT_FALSE(ini.Save());
    }
    EXPECT_EQ(ReadBytes(path), written);

    // Opened without create, a missing file stays missing.
    { CIniFile ini(dir / "absent.ini", false); }
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini"));
}

TEST(IniFile, UnreadableContentLoadsEmptyAndIsRewrittenAsUtf16) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // None of the cases starts with the UTF-16LE byte-order mark, so none is read as UTF-16LE
    // text.
    const Case cases[] = {
        {"empty", ""},
        {"half a byte-order mark", "\xFF"},
        {"UTF-8", "[General]\r\nlanguage=English.lng\r\n"},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF[General]\r\nlanguage=x\r\n"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0G\0]\0\r\0\n", 12)},
        {"UTF-16LE without byte-order mark", std::string("[\0G\0]\0\r\0\n\0", 10)},
        {"garbage", std::string("\x00\x01\xFE\xFF\x80\x81\xC3\x28\x00", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir / "bad.ini";
        WriteBytes(path, c.bytes);
        {
            CIniFile ini(path, true);
            // Unreadable content gives one empty section, and a second Load fails too.
            ASSERT_EQ(ini.Sections().size(), 1u);
            EXPECT_TRUE(ini.Sections()[0].values.empty());
            EXPECT_FALSE(ini.Load());
            EXPECT_FALSE(ini.IsDirty());
            EXPECT_EQ(ReadBytes(path), c.bytes) << "opening must not rewrite";
            ASSERT_TRUE(ini.AddSection(u"General"));
            ASSERT_TRUE(ini.SetValue(u"General", u"language", u"x.lng", true));
        }
        // The leading CR LF is the empty unnamed section, written without a header.
        EXPECT_EQ(ReadBytes(path), Utf16File(u"\r\n[General]\r\nlanguage=x.lng\r\n\r\n"));
    }
}

TEST(IniFile, SurvivesDamagedUtf16) {
    const std::u16string kLoneHigh(1, char16_t(0xD800)), kLoneLow(1, char16_t(0xDC00));
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string language;
    };
    // The first file is 68 bytes, so 41 keeps the mark plus 19 characters and an odd byte, ending
    // inside the language line; the second is 52 bytes, so 51 cuts the final '=' in half and keeps
    // "language=a". The third keeps a lone surrogate and a control character inside the value.
    const Case cases[] = {
        // Cut in the middle of a character: the odd byte is dropped, the last line not taken.
        {"truncated", Utf16File(u"[General]\r\nlanguage=English.lng\r\n").substr(0, 41), u""},
        {"truncated after a line", Utf16File(u"[General]\r\nlanguage=a\r\nb=").substr(0, 51), u"a"},
        {"control characters and lone surrogates",
         Utf16File(u"[General]\r\nlanguage=" + kLoneHigh + u"x\u0001\r\n" + kLoneLow +
                   u"\r\n[\r\n]=\r\n"),
         kLoneHigh + u"x\u0001"},
        {"NUL characters", Utf16File(std::u16string(u"[General]\r\nlanguage=a\0b\r\n", 25)),
         std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir / "damaged.ini";
        WriteBytes(path, c.bytes);
        CIniFile ini(path, false);
        std::u16string value;
        // The return value is ignored; value starts empty, which is why the first truncated case
        // expects "".
        ini.GetValue(u"General", u"language", value);
        EXPECT_EQ(value, c.language);
    }
}

TEST(IniFile, SetValueCreatesOnlyWhenAskedAndTracksChanges) {
    TempDir dir;
    const auto path = dir / "set.ini";
    WriteBytes(path, Utf16File(u"[General]\r\nlanguage=a\r\n"));
    CIniFile ini(path, false);

    // Without create a missing key is refused, and an unknown section is refused with or without
    // create, so no section is made.
    EXPECT_FALSE(ini.SetValue(u"General", u"missing", u"x", false));
    EXPECT_FALSE(ini.SetValue(u"Nowhere", u"language", u"x", true));
    EXPECT_FALSE(ini.SetValue(u"Nowhere", u"language", u"x", false));
    EXPECT_EQ(Value(ini, u"General", u"missing"), u"<missing>");
    EXPECT_FALSE(ini.IsDirty());

    // A new key with an empty value is added without counting as a change.
    EXPECT_TRUE(ini.SetValue(u"General", u"blank", u"", true));
    EXPECT_EQ(Value(ini, u"General", u"blank"), u"");
    // The same value with create is not a change.
    EXPECT_TRUE(ini.SetValue(u"General", u"language", u"a", true));
    EXPECT_FALSE(ini.IsDirty());
    // Nothing is dirty, so Save writes nothing and returns false; the blank key exists only in
    // memory.
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ReadBytes(path), Utf16File(u"[General]\r\nlanguage=a\r\n"));

    // Replacing an existing key without create always counts, even with the same value.
    EXPECT_TRUE(ini.SetValue(u"General", u"language", u"a", false));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsDirty());
    // A new key with a non-empty value counts as a change.
    EXPECT_TRUE(ini.SetValue(u"General", u"new", u"v", true));
    EXPECT_TRUE(ini.IsDirty());
}

TEST(IniFile, SectionQueriesAndClearing) {
    TempDir dir;
    const auto path = dir / "q.ini";
    // The unnamed section has k=0, the first A has k and z, B is empty, and a second A has k=3.
    WriteBytes(path, Utf16File(u"k=0\r\n[A]\r\nk=1\r\nz=2\r\n[B]\r\n[A]\r\nk=3\r\n"));
    CIniFile ini(path, false);
    std::vector<std::u16string> keys{u"old"}, values{u"old"};
    // Only the first A is read, and the vectors' old contents are replaced.
    EXPECT_EQ(ini.GetSection(u"A", keys, values), 2u);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"k", u"z"}));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"1", u"2"}));
    // An unknown section returns 0 and empties both vectors.
    EXPECT_EQ(ini.GetSection(u"missing", keys, values), 0u);
    EXPECT_TRUE(keys.empty() && values.empty());
    // GetValues collects the key from every section, in file order.
    EXPECT_EQ(ini.GetValues(u"k", values), 3u);
    EXPECT_EQ(values, (std::vector<std::u16string>{u"0", u"1", u"3"}));

    EXPECT_FALSE(ini.ClearSection(u"missing"));
    EXPECT_FALSE(ini.IsDirty());
    // Clearing A empties only its first section, so k=1 is gone while 0 and 3 remain.
    EXPECT_TRUE(ini.ClearSection(u"A"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_EQ(ini.GetValues(u"k", values), 2u);

    // Clear leaves a single section and keeps the dirty flag as it was; Reset also drops the path
    // and the flag.
    ini.Clear();
    EXPECT_TRUE(ini.IsDirty()) << "Clear leaves the dirty flag alone";
    ASSERT_EQ(ini.Sections().size(), 1u);
    ini.Reset();
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.Path().empty());
}

TEST(IniFile, FailedWriteKeepsContentsPathAndDirtyFlag) {
    TempDir dir;
    const auto path = dir / "keep.ini";
    CIniFile ini(path, true);
    ASSERT_TRUE(ini.AddSection(u"General"));
    // The target folder does not exist, so the write fails, and the object keeps its old path and
    // stays dirty.
    EXPECT_FALSE(ini.SaveAs(dir / "no-such-folder" / "x.ini"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_EQ(ini.Path(), path);

    const auto other = dir / "other.ini";
    // A successful SaveAs moves the object to the new path and clears the flag, while the old file
    // keeps only its byte-order mark.
    ASSERT_TRUE(ini.SaveAs(other));
    EXPECT_EQ(ini.Path(), other);
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(ReadBytes(other), Utf16File(u"[General]\r\n\r\n"));
    EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE", 2));
    // No file with the ".new" suffix is left beside the target.
    EXPECT_FALSE(std::filesystem::exists(dir / "other.ini.new"));
}

TEST(IniFile, FullDiskKeepsTheOldFileAndALaterSaveSucceeds) {
    testutil::SmallTmpfs tmpfs;
    // Mounting may need privileges, so the test is skipped when it cannot mount.
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const auto path = tmpfs.Path() / "Oxalune.ini";
    WriteBytes(path, Utf16File(u"[General]\r\nlanguage=English.lng\r\n"));
    CIniFile ini(path, false);
    // About 40000 bytes of value, so the save cannot fit once the filesystem is filled.
    ASSERT_TRUE(ini.SetValue(u"General", u"language", std::u16string(20000, u'x'), true));
    const std::string before = ReadBytes(path);
    tmpfs.Fill();
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.IsDirty());
    // The failed save leaves the old bytes in place and the object dirty; once the filler is gone,
    // the same object saves.
    EXPECT_EQ(ReadBytes(path), before);
    std::filesystem::remove(tmpfs.Path() / "filler");
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(path),
              Utf16File(u"\r\n[General]\r\nlanguage=" + std::u16string(20000, u'x') + u"\r\n\r\n"));
}

TEST(IniFile, FolderThatCannotBeWrittenIsWrittenBackInPlace) {
    TempDir dir;
    const auto folder = dir / "program";
    std::filesystem::create_directory(folder);
    const auto path = folder / "Oxalune.ini";
    WriteBytes(path, Utf16File(u"[General]\r\n"));
    // The hard link shares the file's contents, so it shows whether the file was rewritten in
    // place rather than replaced by a new file.
    std::filesystem::create_hard_link(path, dir / "twin.ini");
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    // The folder is made read-only so that no entry can be created or renamed in it, while the
    // file and the folder above stay usable for an ordinary user.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0777));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    // Run as an ordinary user, because permission bits do not bind the superuser.
    const int code = testutil::RunAsOrdinaryUser([&] {
        CIniFile ini(path, false);
        return ini.SetValue(u"General", u"language", u"Deutsch.lng", true) && ini.Save() ? 0 : 1;
    });
    if (code == testutil::kCannotDropPrivileges)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(code, 0);
    const std::string expected = Utf16File(u"\r\n[General]\r\nlanguage=Deutsch.lng\r\n\r\n");
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(ReadBytes(dir / "twin.ini"), expected);
    // The folder still holds a single entry, so nothing is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(IniFile, NamedPipeIsNeitherWaitedOnNorReplaced) {
    TempDir dir;
    const auto path = dir / "Oxalune.ini";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // A blocking open would wait for a writer for ever; the child gives up after 10 s.
    const int code = testutil::RunInChild([&] {
        ::alarm(10);
        // Even with create, the pipe must not be opened in a way that blocks, and Load must report
        // failure.
        CIniFile ini(path, true);
        return ini.Load() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    // The pipe is left in place, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

TEST(IniFile, SettingsAccessorHoldsOneFileAndWritesItWhenReplaced) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The working directory is set to dir, where the default path resolves, and restored at the
    // end.
    std::filesystem::current_path(dir.Path());

    CIniFile& first = GetSettingsFile();
    // Without an argument the object starts on "default.set", which is not created.
    EXPECT_EQ(first.Path(), "default.set");
    EXPECT_FALSE(std::filesystem::exists(dir / "default.set"));

    const auto path = dir / "Oxalune.ini";
    CIniFile& settings = GetSettingsFile(path);
    EXPECT_EQ(settings.Path(), path);
    // Opening with a path writes the byte-order mark right away.
    EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE", 2));
    EXPECT_EQ(&GetSettingsFile(), &settings);
    // No argument or an empty path returns the same object.
    EXPECT_EQ(&GetSettingsFile(""), &settings);

    ASSERT_TRUE(settings.AddSection(u"General"));
    // A new path writes the pending section to the old file first and then moves the object to the
    // new path.
    GetSettingsFile(dir / "next.ini");
    EXPECT_EQ(ReadBytes(path), Utf16File(u"[General]\r\n\r\n"));
    EXPECT_EQ(GetSettingsFile().Path(), dir / "next.ini");

    std::filesystem::current_path(previous);
}
