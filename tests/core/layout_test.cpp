/*
 * Checks how the platform layer decides where settings, recordings and language files live. The
 * documents folder comes from user-dirs.dirs and the environment. The installed layout comes from
 * the XDG base-directory variables and the binary's folder. A portable layout is used when the
 * program's folder is writable and holds a Locale folder. Each test fills a UserEnvironment by
 * hand with a temporary home. The last test sets the process-wide layout and puts the default back
 * before it ends.
 */
#include "platform/layout.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testutil::TempDir;
using testutil::WriteBytes;

namespace fs = std::filesystem;

// Each row gives the user-dirs.dirs text, the environment value and the folder expected. A usable
// file line wins over the environment, and an absolute environment value wins over home/Documents.
// The last matching line counts, spaces before the key and around the equals sign are allowed, and
// escaped quotes are unescaped. A value that is neither $HOME/... nor absolute is ignored, and so
// are an unterminated quote, a commented line and a different key.
TEST(Layout, DocumentsFolderIsReadAsXdgUserDirReadsIt) {
    struct Case {
        const char* dirsFile; // contents of user-dirs.dirs; null: no file
        const char* environment;
        const char* expected; // below home when relative
    };
    const Case cases[] = {
        {nullptr, "", "Documents"},
        {nullptr, "/srv/papers", "/srv/papers"},
        {nullptr, "papers", "Documents"}, // a relative value is not taken
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "", "Dokumente"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_DOCUMENTS_DIR = \"/data/docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/first\"\nXDG_DOCUMENTS_DIR=\"$HOME/second\"\n", "", "second"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/from file\"\n", "/srv/papers", "from file"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "", ""}, // the folder is switched off: home itself
        {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\"\"\n", "", "say \"hi\""},
        {"XDG_DOCUMENTS_DIR=\"Documents\"\n", "/srv/papers", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", "", "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", "", "Documents"},
        {"#XDG_DOCUMENTS_DIR=\"/commented\"\nXDG_DOCUMENTS_DIRS=\"/other\"\n", "", "Documents"},
    };
    for (const Case& c : cases) {
        TempDir home;
        fs::create_directories(home / ".config");
        if (c.dirsFile)
            WriteBytes(home / ".config" / "user-dirs.dirs", c.dirsFile);
        platform::UserEnvironment env;
        env.home = home.Path().string();
        env.documentsDir = c.environment;
        // Relative expectations are joined to the temporary home and normalised, so the empty
        // expectation of the switched-off folder stands for the home folder itself.
        const fs::path expected = fs::path(c.expected).is_absolute()
                                      ? fs::path(c.expected)
                                      : (home.Path() / c.expected).lexically_normal();
        EXPECT_EQ(platform::DocumentsFolder(env), expected)
            << (c.dirsFile ? c.dirsFile : "(no file)") << " / " << c.environment;
    }
}

TEST(Layout, InstalledLayoutFollowsTheBaseDirectoryVariables) {
    TempDir dir;
    const fs::path home = dir / "home";
    platform::UserEnvironment env;
    env.home = home.string();

    // Without configHome or dataHome the defaults are home/.config and home/.local/share. The
    // shared Locale folder is found beside the binary folder's parent: /opt/ox/bin gives
    // /opt/ox/share/oxalune/Locale, listed after the per-user one.
    platform::Layout layout = platform::InstalledLayout("/opt/ox/bin", env);
    EXPECT_FALSE(layout.portable);
    EXPECT_TRUE(layout.workingDirectory.empty());
    EXPECT_EQ(layout.settingsFile, home / ".config/oxalune/Oxalune.ini");
    EXPECT_EQ(layout.dataFolder, home / "Documents/Oxalune/Data");
    EXPECT_EQ(layout.languageFolders, (std::vector<fs::path>{home / ".local/share/oxalune/Locale",
                                                             "/opt/ox/share/oxalune/Locale"}));

    // The user-dirs file is looked for in the config home.
    fs::create_directories(dir / "conf");
    WriteBytes(dir / "conf" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    env.configHome = (dir / "conf").string();
    env.dataHome = (dir / "data").string();
    layout = platform::InstalledLayout("/usr/bin", env);
    EXPECT_EQ(layout.settingsFile, dir / "conf/oxalune/Oxalune.ini");
    EXPECT_EQ(layout.dataFolder, home / "Papers/Oxalune/Data");
    EXPECT_EQ(layout.languageFolders,
              (std::vector<fs::path>{dir / "data/oxalune/Locale", "/usr/share/oxalune/Locale"}));

    // Relative values are invalid and ignored.
    env.configHome = "conf";
    env.dataHome = "data";
    layout = platform::InstalledLayout("/usr/bin", env);
    EXPECT_EQ(layout.settingsFile, home / ".config/oxalune/Oxalune.ini");
    EXPECT_EQ(layout.languageFolders.front(), home / ".local/share/oxalune/Locale");
}

// A portable layout sets the folder itself as working directory and leaves Data and ./Locale as
// paths relative to it. A Locale that is a plain file does not count.
TEST(Layout, PortableOnlyInAWritableFolderHoldingLocale) {
    TempDir dir;
    platform::UserEnvironment env;
    env.home = (dir / "home").string();

    EXPECT_FALSE(platform::DecideLayout(dir.Path(), env).portable) << "no Locale folder";
    WriteBytes(dir / "Locale", "a file, not a folder");
    EXPECT_FALSE(platform::DecideLayout(dir.Path(), env).portable);
    fs::remove(dir / "Locale");
    fs::create_directories(dir / "Locale");
    const platform::Layout layout = platform::DecideLayout(dir.Path(), env);
    EXPECT_TRUE(layout.portable);
    EXPECT_EQ(layout.workingDirectory, dir.Path());
    EXPECT_EQ(layout.settingsFile, dir / "Oxalune.ini");
    EXPECT_EQ(layout.dataFolder, "Data");
    EXPECT_EQ(layout.languageFolders, std::vector<fs::path>{"./Locale"});

    if (::geteuid() != 0) { // the superuser may write anywhere
        ::chmod(dir.Path().c_str(), 0555);
        // The write permission is given back after the check so that the temporary folder can be
        // removed.
        EXPECT_FALSE(platform::DecideLayout(dir.Path(), env).portable) << "read-only folder";
        ::chmod(dir.Path().c_str(), 0755);
    }
    EXPECT_FALSE(platform::IsPortableFolder(""));
}

// The layout is process-wide state. DataFolder only reports the path, while MakeDataFolder creates
// it with its parents and returns it. Setting a default Layout brings back the relative Data
// folder for the tests that follow.
TEST(Layout, DataFolderIsMadeOnFirstUse) {
    TempDir dir;
    platform::Layout layout;
    layout.dataFolder = dir / "Documents" / "Oxalune" / "Data";
    platform::SetLayout(layout);
    EXPECT_EQ(platform::DataFolder(), layout.dataFolder);
    EXPECT_FALSE(fs::exists(layout.dataFolder));
    EXPECT_EQ(platform::MakeDataFolder(), layout.dataFolder);
    EXPECT_TRUE(fs::is_directory(layout.dataFolder));
    platform::SetLayout({});
    EXPECT_EQ(platform::CurrentLayout().dataFolder, "Data");
}
