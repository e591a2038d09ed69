/*
 * Tests the language module: ParseLanguage's rules for "id = text" lines, LoadLanguageFile with
 * the folders it searches and the results it reports, and ListLanguageFiles. It also covers
 * InitLocalisation's choice between loading the stored language and asking for one, GetText's id
 * ranges, and the shipped language files checked against the English defaults. A load first
 * returns every text to its default and then overlays the file, so the LanguageTest fixture fills
 * the defaults before each test and empties the current table after it. WorkingDirectory and
 * platform::SetLayout set the context in which file names are resolved.
 */
#include "../support/conditions.h"
#include "../support/temp_dir.h"
#include "i18n/language.h"
#include "i18n/texts.h"
#include "platform/layout.h"
#include "settings/ini_file.h"
#include "text/utf16.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using testutil::TempDir;
using testutil::Utf16File;
using testutil::WriteBytes;

namespace {

/// The table a parse of chars leaves, as "id:text" lines for readable failures.
std::string Parsed(std::u16string_view chars, std::size_t* count = nullptr) {
    // Also reports the count ParseLanguage returns, which counts a repeated id each time it is
    // stored.
    i18n::TextTable table;
    const std::size_t stored = i18n::ParseLanguage(chars, table);
    if (count)
        *count = stored;
    std::string out;
    for (const auto& [id, value] : table)
        out += std::to_string(id) + ":" + text::ToUtf8(value) + "\n";
    return out;
}

/// Runs a test with the working directory set to dir.
class WorkingDirectory {
public:
    // The previous directory is saved before the change, and the destructor restores it however
    // the test ends.
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

/// Restores the English texts after a test that loaded a language.
struct LanguageTest : ::testing::Test {
    void SetUp() override { i18n::FillDefaultTexts(); }
    // Emptied rather than refilled, so the next test starts without texts.
    void TearDown() override { i18n::CurrentTexts().clear(); }
};

} // namespace

TEST(LanguageParser, SingleLines) {
    struct Case {
        std::u16string line;
        std::string result;
    };
    // Accepted ids are 10000..10179 and 11000..11999, read from the leading digits, with leading
    // zeros allowed; a sign, a leading letter or an oversized number is refused. The text ends at
    // ';', a second '=' or the line end and is trimmed at both ends; an empty text stores nothing,
    // and a last line without a line end stores only if ';' or '=' closed its text.
    const Case cases[] = {
        {u"10001 = Hour please ; comment\r\n", "10001:Hour please\n"},
        {u"10001=a=b\r\n", "10001:a\n"},
        {u"9999 = x\r\n", ""},
        {u"10180 = x\r\n", ""},
        {u"10000 = first\r\n", "10000:first\n"},
        {u"10179 = last\r\n", "10179:last\n"},
        {u"10999 = x\r\n", ""},
        {u"11000 = own first\r\n", "11000:own first\n"},
        {u"11999 = own last\r\n", "11999:own last\n"},
        {u"12000 = x\r\n", ""},
        {u"10001 = \r\n", ""},
        {u"10001 = ;comment\r\n", ""},
        {u" \t 10002 \t=\t inner  blanks kept \t\r\n", "10002:inner  blanks kept\n"},
        {u"10003 = no line end", ""},
        {u"10003 = ended by a semicolon ;", "10003:ended by a semicolon\n"},
        {u"10003 = ended by a second equals sign=", "10003:ended by a second equals sign\n"},
        {u"10004x = digits up to the first other character\n",
         "10004:digits up to the first other character\n"},
        {u"x10004 = no digits first\n", ""},
        {u"-10004 = sign\n", ""},
        {u"000010005 = leading zeros\n", "10005:leading zeros\n"},
        {u"99999999999999999999999999 = huge\n", ""},
        {u";10005 = commented out\n", ""},
        {u"10005 ; = comment before equals\n", ""},
        {u"= no id\n", ""},
        {u"10006 no equals sign\n", ""},
        {u"10007 = \u00C4nderung \u2013 %d%%\n", "10007:\xC3\x84nderung \xE2\x80\x93 %d%%\n"},
    };
    // Each line is parsed alone into a fresh table.
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.line), c.result) << text::ToUtf8(c.line);
}

TEST(LanguageParser, LineEndsAndRepeatedIds) {
    std::size_t count = 0;
    // CR, LF, CR LF and LF CR each end one line, blank and whitespace-only lines are skipped, and
    // the second 10005 replaces the first.
    EXPECT_EQ(Parsed(u"10001=cr\r10002=lf\n10003=crlf\r\n10004=lfcr\n\r10005=a\r\n"
                     u"\r\n\n   \t\r\n10005=b\n",
                     &count),
              "10001:cr\n10002:lf\n10003:crlf\n10004:lfcr\n10005:b\n");
    // Six stores for five entries, since 10005 is stored twice.
    EXPECT_EQ(count, 6u);
    // One line end takes at most two characters: a third one starts an empty line.
    EXPECT_EQ(Parsed(u"10001=a\r\n\r10002=b\n"), "10001:a\n10002:b\n");
    // The comment's line end is consumed too, with one more CR or LF.
    EXPECT_EQ(Parsed(u"10001=a;x\r\n10002=b=y\n\r10003=c\n"), "10001:a\n10002:b\n10003:c\n");
}

// The limit counts the id, the "=" and the text: "10002=" and 1017 characters make 1023.
TEST(LanguageParser, OverlongLineStopsTheFile) {
    const std::u16string before = u"10001=kept\r\n";
    const std::u16string after = u"\r\n10003=lost\r\n";
    // "10002=" and the text: 1023 characters fit, the 1024th stops.
    const std::u16string fits = u"10002=" + std::u16string(1017, u'x');
    const std::u16string tooLong = fits + u"x";
    EXPECT_EQ(Parsed(before + fits + after),
              "10001:kept\n10002:" + std::string(1017, 'x') + "\n10003:lost\n");
    // One character more ends the whole parse, so 10003 after it is lost as well, while 10001
    // before it is kept.
    EXPECT_EQ(Parsed(before + tooLong + after), "10001:kept\n");
    // Blanks skipped before the id and after "=" do not count; the comment does not count.
    EXPECT_EQ(Parsed(std::u16string(2000, u' ') + u"10002=   " + std::u16string(1017, u'x') + u";" +
                     std::u16string(3000, u'c') + after),
              "10002:" + std::string(1017, 'x') + "\n10003:lost\n");
}

TEST_F(LanguageTest, LoadingOverlaysTheDefaultsAndReportsBadFiles) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Locale" / "sub");
    WriteBytes(dir / "Locale" / "First.lng", Utf16File(u"10001=eins\r\n10002=zwei\r\n"));
    WriteBytes(dir / "Locale" / "Second.lng", Utf16File(u"10002=deux\r\n"));
    WriteBytes(dir / "Locale" / "sub" / "Nested.lng", Utf16File(u"10001=nested\r\n"));
    // UTF-16LE characters of a valid line, but with no byte-order mark.
    WriteBytes(dir / "Locale" / "NoBom.lng", "1\0"
                                             "0\0"
                                             "0\0"
                                             "0\0"
                                             "1\0"
                                             "=\0"
                                             "x\0"
                                             "\r\0\n\0");
    WriteBytes(dir / "Locale" / "Empty.lng", "");
    WriteBytes(dir / "Top.lng", Utf16File(u"10001=top\r\n"));
    // Names are resolved from here, with the Locale folder below it.
    WorkingDirectory cwd(dir.Path());

    using i18n::LanguageLoad;
    // First.lng is not in the working directory and is found in the Locale folder.
    EXPECT_EQ(i18n::LoadLanguageFile(u"First.lng"), LanguageLoad::Loaded);
    EXPECT_EQ(GetText(10001), u"eins");
    EXPECT_EQ(GetText(10002), u"zwei");
    // A second language leaves nothing of the first behind.
    EXPECT_EQ(i18n::LoadLanguageFile(u"Second.lng"), LanguageLoad::Loaded);
    // 10001 falls back to the English default because Second.lng does not define it.
    EXPECT_EQ(GetText(10001), u"Please input valid number for hour.");
    EXPECT_EQ(GetText(10002), u"deux");
    // The table holds exactly as many texts as the defaults.
    EXPECT_EQ(i18n::CurrentTexts().size(), i18n::DefaultTexts().size());

    // The name as given wins over the Locale folder.
    EXPECT_EQ(i18n::LoadLanguageFile(u"Top.lng"), LanguageLoad::Loaded);
    EXPECT_EQ(GetText(10001), u"top");
    // An explicit relative path works as given.
    EXPECT_EQ(i18n::LoadLanguageFile(u"./Locale/First.lng"), LanguageLoad::Loaded);
    EXPECT_EQ(GetText(10001), u"eins");

    struct Case {
        std::u16string name;
        LanguageLoad result;
    };
    // A name with a folder part, a missing name, an empty name and a folder all fail to open; a
    // file without a byte-order mark and an empty file are refused as not Unicode.
    const Case failures[] = {
        // A name with a folder part is not looked for in the Locale folder.
        {u"sub/Nested.lng", LanguageLoad::CannotOpen},
        {u"Missing.lng", LanguageLoad::CannotOpen},
        {u"", LanguageLoad::CannotOpen},
        {u"sub", LanguageLoad::CannotOpen},
        {u"NoBom.lng", LanguageLoad::NotUnicode},
        {u"Empty.lng", LanguageLoad::NotUnicode},
    };
    // First.lng is loaded before each case, so the English text afterwards shows that a failed
    // load also resets the texts to the defaults.
    for (const auto& c : failures) {
        i18n::LoadLanguageFile(u"First.lng");
        EXPECT_EQ(i18n::LoadLanguageFile(c.name), c.result) << text::ToUtf8(c.name);
        EXPECT_EQ(GetText(10001), u"Please input valid number for hour.") << text::ToUtf8(c.name);
    }
    // The same nested file loads when its path is given from the working directory.
    EXPECT_EQ(i18n::LoadLanguageFile(u"Locale/sub/Nested.lng"), LanguageLoad::Loaded);
    EXPECT_EQ(GetText(10001), u"nested");
}

TEST(LanguageFiles, NamedPipeIsRefusedInsteadOfWaitedOn) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Locale");
    ASSERT_EQ(::mkfifo((dir / "Locale" / "Pipe.lng").c_str(), 0644), 0);
    WorkingDirectory cwd(dir.Path());
    // A blocking open would wait for a writer for ever; the child gives up after 10 s.
    const int code = testutil::RunInChild([] {
        ::alarm(10);
        // The pipe must be refused as CannotOpen without waiting for a writer.
        return i18n::LoadLanguageFile(u"Pipe.lng") == i18n::LanguageLoad::CannotOpen ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(LanguageFiles, ListsLanguageFilesBelowTheFolder) {
    TempDir dir;
    const auto locale = dir / "Locale";
    // A missing folder lists nothing.
    EXPECT_TRUE(i18n::ListLanguageFiles(locale).empty());
    std::filesystem::create_directories(locale);
    EXPECT_TRUE(i18n::ListLanguageFiles(locale).empty());

    std::filesystem::create_directories(locale / "sub" / "deeper");
    std::filesystem::create_directories(locale / ".hidden");
    // A folder named like a language file.
    std::filesystem::create_directories(locale / "folder.lng");
    for (const char* file :
         {"English.lng", "Deutsch.lng", "UPPER.LNG", ".secret.lng", "notes.txt", "English.lng.bak",
          "sub/Nested.lng", "sub/deeper/Deep.lng", ".hidden/Hidden.lng"})
        WriteBytes(locale / file, Utf16File(u""));
    // A link from sub back to the top folder; nothing beneath it is expected in the list, so the
    // loop is not followed.
    std::filesystem::create_directory_symlink(locale, locale / "sub" / "loop");

    // Paths are relative and use '/'; hidden entries and the upper-case extension are included,
    // while ".txt", ".lng.bak" and the folder are not. Each folder's subfolders come before its
    // own files, and each group is sorted.
    EXPECT_EQ(i18n::ListLanguageFiles(locale),
              (std::vector<std::u16string>{u".hidden/Hidden.lng", u"sub/deeper/Deep.lng",
                                           u"sub/Nested.lng", u".secret.lng", u"Deutsch.lng",
                                           u"English.lng", u"UPPER.LNG"}));
}

TEST_F(LanguageTest, InstalledLayoutSearchesTheUsersFolderBeforeTheShippedOne) {
    TempDir dir;
    const auto user = dir / "user";
    const auto shipped = dir / "shipped";
    std::filesystem::create_directories(user / "de");
    std::filesystem::create_directories(shipped);
    WriteBytes(user / "Deutsch.lng", Utf16File(u"10001 = corrected\r\n"));
    WriteBytes(user / "de" / "Local.lng", Utf16File(u"10001 = regional\r\n"));
    WriteBytes(shipped / "Deutsch.lng", Utf16File(u"10001 = shipped\r\n"));
    WriteBytes(shipped / "English.lng", Utf16File(u"10001 = english\r\n"));
    WriteBytes(dir / "Outside.lng", Utf16File(u"10001 = outside\r\n"));
    platform::Layout layout;
    // Not portable: names are looked up in languageFolders, in order.
    layout.portable = false;
    layout.languageFolders = {user, shipped};
    platform::SetLayout(layout);

    // The two folders are merged into one list in which Deutsch.lng appears once.
    EXPECT_EQ(i18n::ListLanguageFiles(layout.languageFolders),
              (std::vector<std::u16string>{u"de/Local.lng", u"Deutsch.lng", u"English.lng"}));
    struct Case {
        std::u16string name;
        std::u16string text; // empty: not found
    };
    // The user's folder wins for Deutsch.lng, English.lng exists only in the shipped folder, an
    // absolute path is opened directly, and a bare name is not looked up in the working directory
    // even though Outside.lng lies there.
    const Case cases[] = {
        {u"Deutsch.lng", u"corrected"},
        {u"English.lng", u"english"},
        {u"de/Local.lng", u"regional"}, // listed names below a folder are found as listed
        {text::FromUtf8((dir / "Outside.lng").string()), u"outside"},
        {u"Outside.lng", u""}, // never relative to the working directory
        {u"", u""},
    };
    // Set to the folder that holds Outside.lng.
    WorkingDirectory inDir(dir.Path());
    using i18n::LanguageLoad;
    for (const Case& c : cases) {
        const auto result = i18n::LoadLanguageFile(c.name);
        EXPECT_EQ(result, c.text.empty() ? LanguageLoad::CannotOpen : LanguageLoad::Loaded)
            << text::ToUtf8(c.name);
        if (!c.text.empty()) {
            EXPECT_EQ(GetText(10001), c.text) << text::ToUtf8(c.name);
        }
    }
    // Restores the default layout for later tests.
    platform::SetLayout({});
}

TEST_F(LanguageTest, StartUpLoadsTheStoredLanguageOrAsksForOne) {
    TempDir dir;
    const auto path = dir / "Oxalune.ini";
    std::vector<std::string> calls;
    // Records the calls: the first callback gets the name to load, and the second asks the user to
    // choose.
    const i18n::LocalisationUi ui{
        [&](const std::u16string& name) { calls.push_back("load " + text::ToUtf8(name)); },
        [&] { calls.push_back("choose"); }};

    struct Case {
        const char* what;
        std::string file; // empty: no settings file
        std::string call;
        std::string written;
    };
    // A missing file or a missing General section gets the key with an empty value and asks for a
    // language; an empty stored value asks without writing; a stored name is loaded trimmed and
    // the file stays as it was. The "no section" file gains a leading CR LF for its unnamed
    // section.
    const Case cases[] = {
        {"first start", "", "choose", Utf16File(u"[General]\r\nlanguage=\r\n\r\n")},
        {"no section", Utf16File(u"[Other]\r\na=1\r\n"), "choose",
         Utf16File(u"\r\n[Other]\r\na=1\r\n\r\n[General]\r\nlanguage=\r\n\r\n")},
        {"empty language", Utf16File(u"[General]\r\nlanguage=\r\n"), "choose",
         Utf16File(u"[General]\r\nlanguage=\r\n")},
        {"language set", Utf16File(u"[General]\r\nlanguage = Deutsch.lng\r\n"), "load Deutsch.lng",
         Utf16File(u"[General]\r\nlanguage = Deutsch.lng\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        std::filesystem::remove(path);
        if (!c.file.empty())
            WriteBytes(path, c.file);
        {
            CIniFile settings(path, true);
            i18n::InitLocalisation(settings, ui);
            std::u16string value = u"unset";
            // In every case the key exists once InitLocalisation returns.
            EXPECT_TRUE(settings.GetValue(u"General", u"language", value));
        }
        // Exactly one callback runs in each case.
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
        // Read after the block, so any write made when the settings object is destroyed is
        // included.
        EXPECT_EQ(testutil::ReadBytes(path), c.written);
    }
    // The last id has a default text.
    EXPECT_EQ(i18n::DefaultTexts().count(i18n::kLastTextId), 1u);
}

TEST_F(LanguageTest, GetTextRangeAndFallback) {
    // Ids outside both ranges, an own id without a text and a negative id all give an empty text.
    EXPECT_EQ(GetText(9999), u"");
    EXPECT_EQ(GetText(10180), u"");
    EXPECT_EQ(GetText(11999), u""); // an own id without a text
    EXPECT_EQ(GetText(-1), u"");
    EXPECT_EQ(GetText(10000),
              u"Language file not saved in Unicode(LE)! Please save it in Unicode(LE).");
    EXPECT_EQ(GetText(10004), u"Ok");
    EXPECT_EQ(GetText(10179), u"Take off the mask.");
    // GetText reads the current table, so a direct edit shows at once and leaves other ids alone.
    i18n::CurrentTexts()[10004] = u"OK!";
    EXPECT_EQ(GetText(10004), u"OK!");
    EXPECT_EQ(GetText(10005), u"Cancel");
}

// The shipped language files define every text; a translation keeps the printf conversions
// of each English text in the same order, so formatting with it cannot go wrong.
TEST(ShippedLanguages, DefineEveryTextWithItsConversions) {
    // Flags, width and precision, then a conversion letter or a second '%'; length modifiers are
    // not matched.
    const std::regex conversion("%[-+ #0-9.]*[diuxXsc%]");
    auto conversions = [&](const std::u16string& s) {
        const std::string utf8 = text::ToUtf8(s);
        std::vector<std::string> out;
        for (std::sregex_iterator it(utf8.begin(), utf8.end(), conversion), end; it != end; ++it)
            out.push_back(it->str());
        return out;
    };
    for (const char* file : {"English.lng", "Deutsch.lng"}) {
        SCOPED_TRACE(file);
        const std::string bytes =
            testutil::ReadBytes(std::filesystem::path(OXALUNE_LOCALE_DIR) / file);
        // Each shipped file must start with the UTF-16LE byte-order mark FF FE; the rest is
        // decoded.
        ASSERT_GE(bytes.size(), 2u);
        ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        const std::u16string chars = text::DecodeUtf16Le(bytes.substr(2));
        // Every CR must be followed by LF and every LF preceded by CR, so only CR LF ends lines.
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (chars[i] == u'\r') {
                ASSERT_TRUE(i + 1 < chars.size() && chars[i + 1] == u'\n') << "CR LF at " << i;
            }
            if (chars[i] == u'\n') {
                ASSERT_TRUE(i > 0 && chars[i - 1] == u'\r') << "CR LF at " << i;
            }
        }
        i18n::TextTable table;
        // The stored count equals the defaults' size, and so does the table's size, so no id is
        // stored twice.
        EXPECT_EQ(i18n::ParseLanguage(chars, table), i18n::DefaultTexts().size());
        ASSERT_EQ(table.size(), i18n::DefaultTexts().size());
        for (const auto& [id, value] : table) {
            // Looked up with at, so a parsed id that is missing from the defaults fails the test;
            // with equal sizes, every default id is defined.
            const std::u16string english = i18n::DefaultTexts().at(id);
            EXPECT_EQ(conversions(value), conversions(english)) << id;
            if (std::string(file) == "English.lng") {
                // The English file must match each default with its surrounding blanks trimmed.
                EXPECT_EQ(value, text::Trim(english)) << id;
            }
        }
    }
}
