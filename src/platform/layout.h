#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// Where the program keeps its files. Portable: everything next to the executable, which
/// becomes the working directory. Installed: the settings, recordings and added language files
/// in the user's own folders, the shipped language files below the installation prefix.
struct Layout {
    /// True when everything lives next to the executable.
    bool portable = true;
    /// Made the working directory at start-up; empty when the working directory stays.
    std::filesystem::path workingDirectory;
    /// The settings file.
    std::filesystem::path settingsFile = "Oxalune.ini";
    /// Where recordings are saved and looked for (see DataFolder).
    std::filesystem::path dataFolder = "Data";
    /// The folders holding language files, in the order they are searched and listed.
    std::vector<std::filesystem::path> languageFolders{"./Locale"};
};

/// The environment the installed layout is made from; an empty value is an unset variable.
struct UserEnvironment {
    std::string home;         ///< $HOME, else the home folder of the password database
    std::string configHome;   ///< $XDG_CONFIG_HOME
    std::string dataHome;     ///< $XDG_DATA_HOME
    std::string documentsDir; ///< $XDG_DOCUMENTS_DIR
};

/// The values of this process's environment.
UserEnvironment ReadUserEnvironment();

/// $XDG_CONFIG_HOME, or ~/.config when it is unset or not an absolute path.
std::filesystem::path ConfigHome(const UserEnvironment& env);
/// $XDG_DATA_HOME, or ~/.local/share when it is unset or not an absolute path.
std::filesystem::path DataHome(const UserEnvironment& env);
/// The user's documents folder as xdg-user-dir finds it: XDG_DOCUMENTS_DIR from
/// user-dirs.dirs in the config home (the last valid line; "$HOME/..." or an absolute path),
/// else from the environment when absolute, else ~/Documents.
std::filesystem::path DocumentsFolder(const UserEnvironment& env);

/// True when programDir can be written and holds a "Locale" folder: the portable layout.
bool IsPortableFolder(const std::filesystem::path& programDir);

/// Everything next to programDir: "Oxalune.ini" there, "Data" and "./Locale" relative to it,
/// as the working directory.
Layout PortableLayout(const std::filesystem::path& programDir);

/// The user's folders: settings in <config home>/oxalune/Oxalune.ini, recordings in
/// <documents>/Oxalune/Data, language files from <data home>/oxalune/Locale and then from
/// <prefix>/share/oxalune/Locale, prefix being the parent of the program's "bin" folder.
Layout InstalledLayout(const std::filesystem::path& programDir, const UserEnvironment& env);

/// The portable layout when programDir is a portable folder, else the installed one.
Layout DecideLayout(const std::filesystem::path& programDir, const UserEnvironment& env);

/// Makes layout the one this run uses; start-up calls it once, before anything reads a file.
void SetLayout(Layout layout);
/// The layout of this run; until SetLayout, the portable one relative to the working directory.
const Layout& CurrentLayout();

/// The data folder: where recordings are saved and chosen from (the layout's dataFolder).
std::filesystem::path DataFolder();
/// DataFolder, created first when it is missing (a failure shows when a file is written there);
/// for a use that needs the folder to exist, such as a file chooser starting in it.
std::filesystem::path MakeDataFolder();

} // namespace platform
