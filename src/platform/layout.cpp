#include "platform/layout.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#ifndef OXALUNE_DATADIR_FROM_BINDIR
#define OXALUNE_DATADIR_FROM_BINDIR "../share"
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// value when it is an absolute path, else fallback (the base directory rule: relative paths
/// are invalid and ignored).
fs::path AbsoluteOr(const std::string& value, const fs::path& fallback) {
    return !value.empty() && value[0] == '/' ? fs::path(value) : fallback;
}

/// The value of an XDG_DOCUMENTS_DIR="..." line of user-dirs.dirs, or empty when the line is
/// not one (other variables, comments) or its value is neither "$HOME/..." nor absolute.
std::string DocumentsLineValue(const std::string& line, const std::string& home) {
    static const std::string kName = "XDG_DOCUMENTS_DIR";
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, kName.size(), kName) != 0)
        return {};
    i = line.find_first_not_of(" \t", i + kName.size());
    if (i == std::string::npos || line[i] != '=')
        return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"')
        return {};
    ++i;
    std::string value;
    if (line.compare(i, 5, "$HOME") == 0 && (line[i + 5] == '/' || line[i + 5] == '"')) {
        value = home;
        i += 5;
    } else if (line[i] != '/') {
        return {};
    }
    // The rest up to the closing quote; a backslash takes the next character as it is.
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value += line[i];
    }
    if (i >= line.size())
        return {};
    return value.empty() ? std::string("/") : value;
}

Layout& HeldLayout() {
    static Layout layout;
    return layout;
}

} // namespace

UserEnvironment ReadUserEnvironment() {
    UserEnvironment env;
    env.home = Variable("HOME");
    if (env.home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            env.home = entry->pw_dir;
    }
    env.configHome = Variable("XDG_CONFIG_HOME");
    env.dataHome = Variable("XDG_DATA_HOME");
    env.documentsDir = Variable("XDG_DOCUMENTS_DIR");
    return env;
}

fs::path ConfigHome(const UserEnvironment& env) {
    return AbsoluteOr(env.configHome, fs::path(env.home) / ".config");
}

fs::path DataHome(const UserEnvironment& env) {
    return AbsoluteOr(env.dataHome, fs::path(env.home) / ".local" / "share");
}

fs::path DocumentsFolder(const UserEnvironment& env) {
    // As the shell does when it sources the file: a later assignment replaces an earlier one,
    // and the file's value replaces the environment's.
    std::string fromFile;
    std::ifstream in(ConfigHome(env) / "user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        std::string value = DocumentsLineValue(line, env.home);
        if (!value.empty())
            fromFile = std::move(value);
    }
    if (!fromFile.empty())
        return fs::path(fromFile).lexically_normal();
    return AbsoluteOr(env.documentsDir, fs::path(env.home) / "Documents");
}

bool IsPortableFolder(const fs::path& programDir) {
    std::error_code ec;
    return !programDir.empty() && ::access(programDir.c_str(), W_OK) == 0 &&
           fs::is_directory(programDir / "Locale", ec);
}

Layout PortableLayout(const fs::path& programDir) {
    Layout layout;
    layout.portable = true;
    layout.workingDirectory = programDir;
    layout.settingsFile = programDir / "Oxalune.ini";
    layout.dataFolder = "Data";
    layout.languageFolders = {"./Locale"};
    return layout;
}

Layout InstalledLayout(const fs::path& programDir, const UserEnvironment& env) {
    Layout layout;
    layout.portable = false;
    layout.settingsFile = ConfigHome(env) / "oxalune" / "Oxalune.ini";
    layout.dataFolder = DocumentsFolder(env) / "Oxalune" / "Data";
    // A user's own files come first, so that a translation they add or correct is the one
    // loaded when the shipped folder has a file of the same name.
    layout.languageFolders = {
        DataHome(env) / "oxalune" / "Locale",
        (programDir / OXALUNE_DATADIR_FROM_BINDIR / "oxalune" / "Locale").lexically_normal()};
    return layout;
}

Layout DecideLayout(const fs::path& programDir, const UserEnvironment& env) {
    return IsPortableFolder(programDir) ? PortableLayout(programDir)
                                        : InstalledLayout(programDir, env);
}

void SetLayout(Layout layout) {
    HeldLayout() = std::move(layout);
}

const Layout& CurrentLayout() {
    return HeldLayout();
}

fs::path DataFolder() {
    return CurrentLayout().dataFolder;
}

fs::path MakeDataFolder() {
    const fs::path& folder = CurrentLayout().dataFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

} // namespace platform
