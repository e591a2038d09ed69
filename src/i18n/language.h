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

/// The file a language name refers to, in the layout of the run (platform::CurrentLayout()).
/// Portable: the name as given (relative to the working directory, the program directory) when
/// it can be opened, else, for a bare file name, the file of that name in the language folder.
/// Installed: an absolute name as given, else the name as listed below the first language
/// folder that has it. Empty when no file can be opened.
std::filesystem::path FindLanguageFile(const std::u16string& name);

/// Makes CurrentTexts a copy of the defaults, then overlays the texts of the named file.
LanguageLoad LoadLanguageFile(const std::u16string& name);

/// Every "*.lng" file (extension in any case, hidden files included) in folder and its
/// subfolders, as paths relative to folder with "/" between the parts. Each folder's
/// subfolders come before its own files, and names go in ascending order. Empty when the folder
/// does not exist.
std::vector<std::u16string> ListLanguageFiles(const std::filesystem::path& folder);

/// The files of every folder as above, folder after folder; a name an earlier folder has
/// already given is not listed again (that earlier file is the one loaded).
std::vector<std::u16string> ListLanguageFiles(const std::vector<std::filesystem::path>& folders);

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
