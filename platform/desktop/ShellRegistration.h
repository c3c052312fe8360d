// Registers the library file type with the desktop: freedesktop files under
// the user's data folder ($XDG_DATA_HOME, else ~/.local/share). The texts are
// the files of resources/desktop that a system-wide installation installs,
// with the programs' absolute paths in their Exec and TryExec lines:
//
//   mime/packages/zebkit.xml                       type application/x-zebkit-document, "*.zeb"
//   applications/zebkit.desktop                    open ("zebkit %f") and Print ("zebkit /p %f")
//   icons/hicolor/{16x16,32x32}/apps/zebkit.png    application icon
//   icons/hicolor/{16x16,32x32}/mimetypes/application-x-zebkit-document.png
//   thumbnailers/zebkit.thumbnailer                "zebtool thumbnail %i %o %s"
//
// A file is written only when its bytes differ from what is there, so a normal
// start writes nothing and starts no process. After a change the desktop's
// databases are rebuilt by update-mime-database / update-desktop-database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One icon image: width * height pixels of red, green, blue, alpha, top row first.
struct ShellIconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Images left empty are not installed.
struct ShellIcons {
    ShellIconImage app16, app32;  // application icon
    ShellIconImage doc16, doc32;  // document icon
};

struct ShellRegistrationOptions {
    std::filesystem::path programPath;  // absolute path of zebkit
    std::filesystem::path toolPath;     // absolute path of zebtool
    std::filesystem::path dataHome;     // the user's data folder
    // Folders of a system-wide installation ($XDG_DATA_DIRS and the program's
    // own prefix/share); files of ours there mean a package registered us.
    std::vector<std::filesystem::path> systemDataDirs;
    ShellIcons icons;
    bool runDatabaseUpdates = true;
    int updateTimeoutMs = 5000;  // a hung update tool is killed after this

    // Paths from the environment: zebtool beside the program, the data folders
    // from XDG_DATA_HOME / XDG_DATA_DIRS (with their standard defaults).
    static ShellRegistrationOptions ForProgram(const std::filesystem::path& programPath, ShellIcons icons);
};

class ShellRegistration {
public:
    enum class Outcome {
        Unchanged,        // everything already in place; nothing written, nothing run
        Written,          // at least one file written
        SystemInstalled,  // a system-wide installation has our files; nothing written
        Failed,           // a write failed (the rest is skipped) or a path cannot be stored
    };

    struct File {
        std::filesystem::path relative;  // below dataHome
        std::string content;
    };

    explicit ShellRegistration(ShellRegistrationOptions options);

    Outcome Register();
    // Removes the files that still hold what we would write (the type file in
    // either form); others are left alone. TRUE when none of ours is left.
    bool Unregister();

    // Another MIME type of the user's or the system's packages already claims
    // "*.zeb": our type is then written without the glob, so the file keeps
    // its owner; our type still exists for the desktop entry.
    bool IsGlobClaimedByOther() const;

    // The files as they would be written, with or without the "*.zeb" glob.
    std::vector<File> ExpectedFiles(bool claimGlob) const;

    // The program path as one argument of an Exec line: quoted, with the
    // desktop entry's escapes. Empty when it holds a control character.
    static std::string QuoteExecArgument(const std::string& argument);

    // The absolute path of the running program (from /proc/self/exe).
    static std::filesystem::path CurrentProgramPath();

    // Shown after /Unregister has removed the registration and the settings file.
    static constexpr const char* kUnregisteredMessage =
        "System registry entries have been removed and the INI file (if any) was deleted.";

private:
    // The text with "zebkit" and "zebtool" at the start of an Exec or TryExec
    // line replaced by the programs' absolute paths.
    std::string WithProgramPaths(std::string_view text) const;
    bool IsSystemInstalled() const;
    // Rebuilds the desktop's type and application databases after their files changed.
    void UpdateDatabases(bool mime, bool desktop) const;
    void RunTool(const char* tool, const std::filesystem::path& folder) const;

    ShellRegistrationOptions m_options;
};
