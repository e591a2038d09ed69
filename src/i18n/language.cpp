/*
 * Loads translated interface texts from UTF-16LE language files and lists the language files
 * available. InitLocalisation fills the default table first. If no language name is stored, it
 * asks the UI to choose one; otherwise it hands the stored name to loadLanguage. LoadLanguageFile
 * resets the current table to the defaults, locates the file with FindLanguageFile, checks its
 * byte order mark and lets ParseLanguage overwrite entries line by line. ListLanguageFiles walks
 * folders recursively and returns names relative to each folder, such as "sub/x.lng", merged
 * across folders without duplicates.
 */
#include "i18n/language.h"

#include "platform/input_file.h"
#include "platform/layout.h"
#include "settings/ini_file.h"
#include "text/utf16.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

namespace i18n {

namespace {

// Must be the first decoded character. It is skipped before parsing, and a file without it is
// rejected as not Unicode.
constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

/// White space other than a line end.
bool IsBlank(char16_t c) {
    return !IsLineEnd(c) && text::IsSpace(c);
}

void DropTrailingBlanks(std::u16string& s) {
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
}

/// The decimal number at the start of s after blanks; digits only, other characters end it.
long long LeadingNumber(std::u16string_view s) {
    // Example: "  42x" gives 42. An id part with no digits gives 0, and IsTextId then decides
    // whether 0 is accepted.
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    long long value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        // Anything this large is out of range already; stop before it can overflow.
        if (value > 1000000000LL)
            break;
        value = value * 10 + (s[i] - u'0');
    }
    return value;
}

// True for a regular file that can be read; a named pipe is refused, not waited on.
bool CanOpen(const std::filesystem::path& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    // The file is opened only to test that it can be read. The error code is ignored, so any
    // failure reads as false.
    std::FILE* file = platform::OpenRegularFile(path, "rb", ec);
    if (file)
        std::fclose(file);
    return file != nullptr;
}

bool HasLanguageExtension(const std::filesystem::path& name) {
    const std::string ext = name.extension().string();
    // Case-insensitive, so "a.LNG" matches. A bare ".lng" has no extension under std::filesystem
    // and is skipped.
    if (ext.size() != 4)
        return false;
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == ".lng";
}

// Recurses into subfolders before listing this folder's own files, sorting each level, and the
// prefix grows like "sub/". An iteration error silently ends that folder's walk.
void ListInto(const std::filesystem::path& folder, const std::u16string& prefix,
              std::vector<std::u16string>& out) {
    std::error_code ec;
    std::vector<std::filesystem::path> dirs, files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto& entry = *it;
        std::error_code typeError;
        // Linked folders are not followed, so a link back up cannot make the walk endless.
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError))
            dirs.push_back(entry.path().filename());
        else if (entry.is_regular_file(typeError) && HasLanguageExtension(entry.path()))
            files.push_back(entry.path().filename());
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    for (const auto& dir : dirs)
        ListInto(folder / dir, prefix + text::FromUtf8(dir.string()) + u"/", out);
    for (const auto& file : files)
        out.push_back(prefix + text::FromUtf8(file.string()));
}

} // namespace

// Returns the number of assignments made. A repeated id is counted each time and the later text
// wins. Example: "12 = Open ; menu\r\n" stores table[12] = "Open", while "12 =   \r\n" has empty
// text and is skipped.
std::size_t ParseLanguage(std::u16string_view chars, TextTable& table) {
    const std::size_t size = chars.size();
    std::size_t pos = 0;
    std::size_t stored = 0;

    while (pos < size) {
        while (pos < size && IsBlank(chars[pos]))
            ++pos;

        // The line as stored so far: the id part, and after the first "=" the text.
        std::u16string idPart;
        std::u16string textPart;
        bool seenEquals = false;
        bool lineEnded = false;
        while (!lineEnded) {
            if (pos >= size)
                return stored; // a last line without a line end is not taken
            const char16_t c = chars[pos++];
            if (IsLineEnd(c)) {
                // Any two-character run of line ends, such as \r\n or \n\n, ends a single line, so
                // one empty line can be swallowed with it.
                if (pos < size && IsLineEnd(chars[pos]))
                    ++pos;
                lineEnded = true;
            } else if (c == u';' || (c == u'=' && seenEquals)) {
                // The rest of the line is a comment; the line counts as ended even at the end
                // of the file.
                while (pos < size && !IsLineEnd(chars[pos]))
                    ++pos;
                if (pos < size) {
                    ++pos;
                    if (pos < size && IsLineEnd(chars[pos]))
                        ++pos;
                }
                lineEnded = true;
            } else {
                // Counts the line as stored, with the "=" counted once. Leading blanks, blanks
                // right after "=", and comments do not count toward kMaxLanguageLine.
                const std::size_t length = idPart.size() + (seenEquals ? 1 : 0) + textPart.size();
                if (length >= kMaxLanguageLine)
                    return stored; // an overlong line stops the file
                if (c == u'=') {
                    seenEquals = true;
                    DropTrailingBlanks(idPart);
                    while (pos < size && IsBlank(chars[pos]))
                        ++pos;
                } else if (seenEquals) {
                    textPart.push_back(c);
                } else {
                    idPart.push_back(c);
                }
            }
        }

        DropTrailingBlanks(textPart);
        if (!seenEquals || textPart.empty())
            continue;
        const long long id = LeadingNumber(idPart);
        // The range test comes before the cast, so a large id cannot wrap into a valid int.
        if (id > kLastOwnTextId || !IsTextId(static_cast<int>(id)))
            continue;
        table[static_cast<int>(id)] = textPart;
        ++stored;
    }
    return stored;
}

std::filesystem::path FindLanguageFile(const std::u16string& name) {
    const platform::Layout& layout = platform::CurrentLayout();
    const std::filesystem::path given(text::ToUtf8(name));
    // In the portable layout the name is first tried exactly as given.
    if (layout.portable) {
        if (CanOpen(given))
            return given;
        // A name with a folder part is taken relative to the program directory only.
        if (name.find(u'/') != std::u16string::npos)
            return {};
    } else if (given.is_absolute()) {
        return CanOpen(given) ? given : std::filesystem::path();
    } else if (name.empty()) {
        return {};
    }
    // Folders are tried in layout order, and the first readable match wins.
    for (const std::filesystem::path& folder : layout.languageFolders) {
        const std::filesystem::path inFolder = folder / given;
        if (CanOpen(inFolder))
            return inFolder;
    }
    return {};
}

LanguageLoad LoadLanguageFile(const std::u16string& name) {
    // Resetting first means every failure below leaves the default texts in force, and a loaded
    // file overrides only the ids it names.
    CurrentTexts() = DefaultTexts();
    const std::filesystem::path path = FindLanguageFile(name);
    if (path.empty())
        return LanguageLoad::CannotOpen;
    std::string bytes;
    std::error_code ec;
    if (!platform::ReadRegularFile(path, bytes, ec))
        return LanguageLoad::CannotOpen;
    const std::u16string chars = text::DecodeUtf16Le(bytes);
    // An empty file, or one without the UTF-16LE byte order mark, counts as NotUnicode.
    if (chars.empty() || chars[0] != kByteOrderMark)
        return LanguageLoad::NotUnicode;
    ParseLanguage(std::u16string_view(chars).substr(1), CurrentTexts());
    // Reported as Loaded even when no line was stored.
    return LanguageLoad::Loaded;
}

std::vector<std::u16string> ListLanguageFiles(const std::filesystem::path& folder) {
    std::vector<std::u16string> out;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        ListInto(folder, u"", out);
    return out;
}

std::vector<std::u16string> ListLanguageFiles(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::u16string> out;
    for (const std::filesystem::path& folder : folders) {
        for (std::u16string& name : ListLanguageFiles(folder)) {
            // A name present in several folders keeps the first folder's place; the order of first
            // appearance is otherwise kept.
            if (std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(std::move(name));
        }
    }
    return out;
}

void InitLocalisation(CIniFile& settings, const LocalisationUi& ui) {
    FillDefaultTexts();
    settings.AddSection(kLanguageSection);
    std::u16string language;
    // A missing key and an empty value are treated alike: the key is stored empty and the choice
    // is left to the UI.
    if (!settings.GetValue(kLanguageSection, kLanguageKey, language) || language.empty()) {
        settings.SetValue(kLanguageSection, kLanguageKey, u"", true);
        // Both callbacks are optional; when the one needed is absent, the default texts stay.
        if (ui.chooseLanguage)
            ui.chooseLanguage();
    } else if (ui.loadLanguage) {
        ui.loadLanguage(language);
    }
}

} // namespace i18n
