#pragma once

#include "i18n/texts.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CIniFile;

namespace i18n {

/// Folder of the language files, relative to the working directory (the program directory).
inline const char* const kLocaleFolder = "./Locale";
/// Settings section and key of the chosen language file.
inline const char16_t* const kLanguageSection = u"General";
inline const char16_t* const kLanguageKey = u"language";

/// Most characters a language-file line may hold before its line end; a longer line stops the
/// file there.
constexpr std::size_t kMaxLanguageLine = 1023;

/// Parses the characters of a language file that follow its byte-order mark: lines
/// "id = text", ";" or a second "=" ending the text, blanks around id and text dropped, ids
/// outside 10000..10179 and 11000..11999 and empty texts ignored. Stores into table; returns the
/// number of lines stored.
std::size_t ParseLanguage(std::u16string_view chars, TextTable& table);

/// How loading a language file went.
enum class LanguageLoad {
    Loaded,     ///< the file's texts overlay the defaults
    NotUnicode, ///< no UTF-16LE byte-order mark: the defaults stay (the user is to be told)
    CannotOpen, ///< the file could not be opened: the defaults stay
};

/// The file a language name refers to: the name as given (relative to the working directory)
/// when it can be opened, else, for a bare file name, the file of that name in kLocaleFolder;
/// empty when neither can be opened.
std::filesystem::path FindLanguageFile(const std::u16string& name);

/// Makes CurrentTexts a copy of the defaults, then overlays the texts of the named file.
LanguageLoad LoadLanguageFile(const std::u16string& name);

/// Every "*.lng" file (extension in any case, hidden files included) in folder and its
/// subfolders, as paths relative to folder with "/" between the parts. Each folder's
/// subfolders come before its own files, and names go in ascending order. Empty when the folder
/// does not exist.
std::vector<std::u16string> ListLanguageFiles(const std::filesystem::path& folder);

/// What the localisation start-up needs from the window layer.
struct LocalisationUi {
    /// Loads a language file, telling the user when it is not Unicode.
    std::function<void(const std::u16string& name)> loadLanguage;
    /// Offers the language dialog without a parent window.
    std::function<void()> chooseLanguage;
};

/// Localisation start-up: fills the defaults, makes sure settings has the section "General",
/// then loads the language it names, or stores the key empty and asks for a language.
void InitLocalisation(CIniFile& settings, const LocalisationUi& ui);

} // namespace i18n
