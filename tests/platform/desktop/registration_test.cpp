/*
 * Checks that a document type is registered with a Linux desktop for one user, left alone when
 * nothing changed, and removed again. The fixture gives each test a temporary data folder, system
 * folder and bin folder, and puts bin first in PATH, so that small scripts take the place of the
 * database tools and append their calls to a log. A test builds a ShellRegistration from
 * Options(), registers or unregisters, then compares the outcome, the files and the log. The log
 * grows through the whole test, so a test that cares only about later calls removes it first.
 * Plain tests at the end cover quoting and the paths taken from the environment.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/desktop/ShellRegistration.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

using namespace zebtest;

namespace {

// All four channels get the same value, alpha included, so a different shade is enough to make the
// icon a different picture.
ShellIconImage Solid(std::uint32_t size, std::uint8_t shade) {
    return {size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4, shade)};
}

class ShellRegistrationTest : public ::testing::Test {
protected:
    // The data folder is only named here, not created: tests check that registration creates it,
    // with which permissions, and that it stays absent when nothing should be written.
    void SetUp() override {
        data = temp.path() / "home" / ".local" / "share";
        system = temp.path() / "usr" / "share";
        bin = temp.path() / "bin";
        log = temp.path() / "tools.log";
        // Stand-ins for the desktop's database tools, found through PATH, that
        // note each call.
        for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
            // Each call appends one line, the tool's name and its arguments, so the log shows the
            // order of calls as well as their number.
            zebtest::WriteText(bin / tool, "#!/bin/sh\necho \"" + std::string(tool) + " $*\" >> '" + log.string() + "'\n");
            // Without the execute permission a search through PATH would not run the script.
            fs::permissions(bin / tool, fs::perms::owner_all);
        }
        // bin comes first so that its scripts hide any real tools; the system folders stay for
        // what the scripts themselves call, such as sleep. The optional delays the change to this
        // point, since bin is not known when the fixture is constructed.
        path.emplace("PATH", bin.string() + ":/usr/bin:/bin");
    }

    ShellRegistrationOptions Options() const {
        ShellRegistrationOptions o;
        // The space in the folder name makes the tests built on these options depend on correct
        // quoting.
        o.programPath = "/opt/zeb kit/bin/zebkit";
        o.toolPath = "/opt/zeb kit/bin/zebtool";
        o.dataHome = data;
        o.systemDataDirs = {system};
        o.icons = {Solid(16, 1), Solid(32, 2), Solid(16, 3), Solid(32, 4)};
        return o;
    }

    // The scripts create the log at their first call, so a missing file means that no tool ran and
    // reads as empty.
    std::string Log() const { return fs::exists(log) ? zebtest::ReadText(log) : std::string(); }

    // Members are destroyed in reverse order, so PATH is restored before the temporary folder it
    // points into goes.
    zebtest::TempFolder temp;
    fs::path data, system, bin, log;
    std::optional<ScopedEnv> path;
};

// Paths below the data folder of the files a full registration writes. They are looked for after
// Register and expected to be gone after Unregister, so a newly written file belongs here too.
const char* const kAllFiles[] = {
    "mime/packages/zebkit.xml",
    "applications/zebkit.desktop",
    "icons/hicolor/16x16/apps/zebkit.png",
    "icons/hicolor/32x32/apps/zebkit.png",
    "icons/hicolor/16x16/mimetypes/application-x-zebkit-document.png",
    "icons/hicolor/32x32/mimetypes/application-x-zebkit-document.png",
    "thumbnailers/zebkit.thumbnailer",
};

TEST_F(ShellRegistrationTest, FirstStartWritesEverythingLaterStartsNothing) {
    ShellRegistration registration(Options());
    EXPECT_EQ(registration.Register(), ShellRegistration::Outcome::Written);
    for (const char* file : kAllFiles) EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    // The whole log is compared, so each tool must run exactly once, the MIME database first, each
    // with the folder whose contents changed.
    EXPECT_EQ(Log(), "update-mime-database " + (data / "mime").string() + "\n" +
                     "update-desktop-database " + (data / "applications").string() + "\n");

    const std::string desktop = zebtest::ReadText(data / "applications/zebkit.desktop");
    // The newlines at both ends pin the whole line. The program's path is quoted, while %f stays
    // outside the quotes, where the desktop replaces it with the file.
    EXPECT_NE(desktop.find("\nExec=\"/opt/zeb kit/bin/zebkit\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nExec=\"/opt/zeb kit/bin/zebkit\" /p %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=application/x-zebkit-document;\n"), std::string::npos);
    const std::string mime = zebtest::ReadText(data / "mime/packages/zebkit.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-zebkit-document\">"), std::string::npos);
    EXPECT_NE(mime.find("<comment>ZEBkit Document</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.zeb\"/>"), std::string::npos);
    EXPECT_NE(mime.find("ZEBkit.Document"), std::string::npos);
    const std::string thumbnailer = zebtest::ReadText(data / "thumbnailers/zebkit.thumbnailer");
    EXPECT_NE(thumbnailer.find("\nExec=\"/opt/zeb kit/bin/zebtool\" thumbnail %i %o %s\n"), std::string::npos);
    // A PNG file starts with byte 0x89, so the letters are at positions 1 to 3.
    EXPECT_EQ(zebtest::ReadText(data / "icons/hicolor/32x32/apps/zebkit.png").substr(1, 3), "PNG");
    struct stat st {};
    ASSERT_EQ(::stat((temp.path() / "home/.local/share").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a data folder we create is private";

    const auto before = fs::last_write_time(data / "applications/zebkit.desktop");
    fs::remove(log);
    // A new object is used, so that nothing has changed must be found from the files on disk and
    // not from what the first object remembers.
    EXPECT_EQ(ShellRegistration(Options()).Register(), ShellRegistration::Outcome::Unchanged);
    EXPECT_EQ(Log(), "") << "an unchanged registration runs no tool";
    // The outcome alone would not reveal a rewrite with the same contents; the modification time
    // does.
    EXPECT_EQ(fs::last_write_time(data / "applications/zebkit.desktop"), before);
}

// The per-user files are the installed files of resources/desktop, byte for
// byte, but for the programs' absolute paths.
TEST_F(ShellRegistrationTest, WritesTheInstalledFilesWithTheProgramsPaths) {
    struct Case {
        const char* written;
        const char* source;
        std::vector<std::pair<std::string, std::string>> replaced;
    };
    // The leading newline keeps the Exec pattern from matching inside the TryExec line. TryExec
    // takes a bare path, so the space there is left unquoted, while Exec is a command line and
    // needs the quotes.
    const Case cases[] = {
        {"applications/zebkit.desktop", "zebkit.desktop",
         {{"\nExec=zebkit %f\n", "\nExec=\"/opt/zeb kit/bin/zebkit\" %f\n"},
          {"\nExec=zebkit /p %f\n", "\nExec=\"/opt/zeb kit/bin/zebkit\" /p %f\n"}}},
        {"mime/packages/zebkit.xml", "zebkit.xml", {}},
        {"thumbnailers/zebkit.thumbnailer", "zebkit.thumbnailer",
         {{"\nTryExec=zebtool\n", "\nTryExec=/opt/zeb kit/bin/zebtool\n"},
          {"\nExec=zebtool thumbnail", "\nExec=\"/opt/zeb kit/bin/zebtool\" thumbnail"}}},
    };
    ASSERT_EQ(ShellRegistration(Options()).Register(), ShellRegistration::Outcome::Written);
    for (const Case& c : cases) {
        std::string expected = zebtest::ReadText(fs::path(ZEB_SOURCE_DIR) / "resources/desktop" / c.source);
        for (const auto& [from, to] : c.replaced) {
            const auto at = expected.find(from);
            // If an installed file no longer has the line to replace, the test stops here and
            // names it, instead of failing on a long text comparison below.
            ASSERT_NE(at, std::string::npos) << c.source << " lacks " << from;
            expected.replace(at, from.size(), to);
        }
        EXPECT_EQ(zebtest::ReadText(data / c.written), expected) << c.written;
    }
}

TEST_F(ShellRegistrationTest, OnlyChangedFilesAreRewritten) {
    ShellRegistration(Options()).Register();
    fs::remove(log);

    ShellRegistrationOptions newIcon = Options();
    // Only the document's 32-pixel icon gets a new shade, so one icon file has to be written and
    // the rest stay as they are.
    newIcon.icons.doc32 = Solid(32, 9);
    EXPECT_EQ(ShellRegistration(newIcon).Register(), ShellRegistration::Outcome::Written);
    EXPECT_EQ(Log(), "") << "icons need neither database";

    // The copy starts from newIcon, whose icons are already on disk, so only the files that hold
    // program paths differ.
    ShellRegistrationOptions moved = newIcon;
    moved.programPath = "/usr/local/bin/zebkit";
    moved.toolPath = "/usr/local/bin/zebtool";
    // The desktop file is now neither the old text nor the new one; it must still be replaced as a
    // whole.
    zebtest::WriteText(data / "applications/zebkit.desktop", "damaged");
    EXPECT_EQ(ShellRegistration(moved).Register(), ShellRegistration::Outcome::Written);
    // The thumbnailer holds a program path as well, but only the desktop file has a database, so
    // one tool runs.
    EXPECT_EQ(Log(), "update-desktop-database " + (data / "applications").string() + "\n");
    EXPECT_NE(zebtest::ReadText(data / "applications/zebkit.desktop").find("Exec=\"/usr/local/bin/zebkit\" %f"),
              std::string::npos);
}

TEST_F(ShellRegistrationTest, AnotherOwnerOfTheExtensionKeepsIt) {
    // The claim is written with capitals, single quotes and a weight before the pattern; it must
    // be recognised in that form, not only in the spelling this program writes.
    const std::string other =
        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "<mime-type type=\"application/x-other\"><glob weight=\"60\" pattern='*.ZEB'/></mime-type></mime-info>\n";
    // A claim counts from the user's folder and from a system folder alike. The file is removed
    // after each round, so the second round rests on the system folder alone.
    for (const fs::path& owner : {data / "mime/packages/other.xml", system / "mime/packages/other.xml"}) {
        zebtest::WriteText(owner, other);
        ShellRegistration registration(Options());
        EXPECT_TRUE(registration.IsGlobClaimedByOther());
        registration.Register();
        const std::string mime = zebtest::ReadText(data / "mime/packages/zebkit.xml");
        EXPECT_EQ(mime.find("<glob"), std::string::npos) << owner;
        EXPECT_NE(mime.find("application/x-zebkit-document"), std::string::npos) << "our type is written all the same";
        fs::remove(owner);
    }
    // Once the other owner is gone, the next start claims the extension.
    ShellRegistration(Options()).Register();
    EXPECT_NE(zebtest::ReadText(data / "mime/packages/zebkit.xml").find("<glob pattern=\"*.zeb\"/>"), std::string::npos);

    // Both patterns begin with *.zeb but cover other names, so only the whole pattern may match.
    // Our own zebkit.xml now holds the glob too and must not be taken for another owner.
    zebtest::WriteText(data / "mime/packages/unrelated.xml", "<glob pattern=\"*.zebra\"/><glob pattern=\"*.zeb.bak\"/>");
    EXPECT_FALSE(ShellRegistration(Options()).IsGlobClaimedByOther());
}

TEST_F(ShellRegistrationTest, SystemWideInstallationMeansWriteNothing) {
    // Either file alone is enough to show a system-wide installation, so they are tried one at a
    // time. The data folder must not even be created.
    for (const char* installed : {"applications/zebkit.desktop", "mime/packages/zebkit.xml"}) {
        zebtest::WriteText(system / installed, "installed by a package");
        EXPECT_EQ(ShellRegistration(Options()).Register(), ShellRegistration::Outcome::SystemInstalled);
        EXPECT_FALSE(fs::exists(data)) << installed;
        fs::remove(system / installed);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(ShellRegistrationTest, UnregisterRemovesOnlyWhatIsStillOurs) {
    ShellRegistration registration(Options());
    registration.Register();
    // The edited text no longer equals what Register wrote, so the file now belongs to the user
    // and has to survive.
    zebtest::WriteText(data / "applications/zebkit.desktop", "[Desktop Entry]\nName=edited by the user\n");
    zebtest::WriteText(data / "applications/other.desktop", "[Desktop Entry]\n");
    fs::remove(log);

    EXPECT_TRUE(registration.Unregister());
    // The comparison expects existence for the edited desktop file and absence for the others in
    // the list.
    for (const char* file : kAllFiles)
        EXPECT_EQ(fs::exists(data / file), std::string(file) == "applications/zebkit.desktop") << file;
    EXPECT_TRUE(fs::exists(data / "applications/other.desktop"));
    // No desktop file was removed, so only the MIME database needs an update.
    EXPECT_EQ(Log(), "update-mime-database " + (data / "mime").string() + "\n");
    fs::remove(log);
    // The edited file is still there, yet the result is true: a file left to the user does not
    // count as a failure.
    EXPECT_TRUE(registration.Unregister()) << "nothing left to remove";
    EXPECT_EQ(Log(), "");
}

// The type is written without its glob while another owner exists, and that owner is gone by the
// time of removal. The text Register would write now differs from the file on disk, so both forms
// have to be recognised as ours.
TEST_F(ShellRegistrationTest, UnregisterRecognisesTheTypeWrittenWithoutGlob) {
    zebtest::WriteText(data / "mime/packages/other.xml", "<glob pattern=\"*.zeb\"/>");
    ShellRegistration(Options()).Register();
    fs::remove(data / "mime/packages/other.xml");
    ShellRegistration(Options()).Unregister();
    EXPECT_FALSE(fs::exists(data / "mime/packages/zebkit.xml"));
}

TEST_F(ShellRegistrationTest, FailuresAreQuiet) {
    // A plain file in the folder's place makes it impossible to create anything below it, so
    // Register has to report the failure through its outcome, and no tool may run.
    zebtest::WriteText(temp.path() / "home/.local/share", "a file where the data folder should be");
    EXPECT_EQ(ShellRegistration(Options()).Register(), ShellRegistration::Outcome::Failed);
    EXPECT_EQ(Log(), "");

    ShellRegistrationOptions newline = Options();
    newline.dataHome = temp.path() / "other";
    // A newline cannot be written into an Exec line, so the path is refused before the data folder
    // is created.
    newline.programPath = "/opt/bad\nname/zebkit";
    EXPECT_EQ(ShellRegistration(newline).Register(), ShellRegistration::Outcome::Failed);
    EXPECT_FALSE(fs::exists(newline.dataHome));

    ShellRegistrationOptions missingTools = Options();
    missingTools.dataHome = temp.path() / "third";
    // This hides the fixture's PATH until the test ends, so neither tool can be found. The files
    // are what counts: the outcome is still Written.
    ScopedEnv emptyPath("PATH", (temp.path() / "nothing-here").string());
    EXPECT_EQ(ShellRegistration(missingTools).Register(), ShellRegistration::Outcome::Written);
}

TEST_F(ShellRegistrationTest, AHangingToolIsNotWaitedForForever) {
    // exec replaces the shell with sleep, so the process that was started is itself the one that
    // hangs, with no child behind it.
    zebtest::WriteText(bin / "update-mime-database", "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(bin / "update-mime-database", fs::perms::owner_all);
    ShellRegistrationOptions options = Options();
    options.updateTimeoutMs = 100;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShellRegistration(options).Register(), ShellRegistration::Outcome::Written);
    // The bound lies far above the 100 ms timeout, to allow for a slow machine, and far below the
    // 600 seconds of the sleep. A steady clock keeps changes of the system time out of the
    // measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(ShellRegistrationTest, RealMimeDatabaseLearnsTheType) {
    if (!fs::exists("/usr/bin/update-mime-database")) GTEST_SKIP() << "shared-mime-info not installed";
    ScopedEnv realPath("PATH", "/usr/bin:/bin");
    ShellRegistration(Options()).Register();
    const std::string globs = zebtest::ReadText(data / "mime/globs2");
    // The tool writes globs2 from the packages it has parsed, one weight:type:pattern line for
    // each glob, so the type and pattern appear there only if it accepted our file.
    EXPECT_NE(globs.find("application/x-zebkit-document:*.zeb"), std::string::npos) << globs;
    if (fs::exists("/usr/bin/desktop-file-validate")) {
        const std::string command = "desktop-file-validate '" + (data / "applications/zebkit.desktop").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

// An Exec value is unescaped twice, once as a string and once as a quoted argument, so escapes are
// doubled: a quote, dollar sign or backtick gets two backslashes before it, and one backslash
// becomes four. A percent sign is doubled because a single one starts a field code. A newline
// cannot be expressed, and the result is empty.
TEST(ShellExecQuoting, Arguments) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/usr/bin/zebkit", "\"/usr/bin/zebkit\""},
        {"/opt/my apps/zebkit", "\"/opt/my apps/zebkit\""},
        {"/opt/\"q\"/zebkit", "\"/opt/\\\\\"q\\\\\"/zebkit\""},
        {"/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/zebkit", "\"/opt/100%%/zebkit\""},
        {"/opt/new\nline", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShellRegistration::QuoteExecArgument(c.in), c.out) << c.in;
}

TEST(ShellRegistrationOptionsTest, PathsFromTheEnvironment) {
    ScopedEnv home("HOME", "/home/someone");
    {
        // nullopt takes the variable out of the environment, so the defaults apply. The inner
        // block ends this before the same variables are set to other values below.
        ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
        ScopedEnv dataDirs("XDG_DATA_DIRS", std::nullopt);
        const auto o = ShellRegistrationOptions::ForProgram("/opt/z/bin/zebkit", {});
        EXPECT_EQ(o.dataHome, fs::path("/home/someone/.local/share"));
        EXPECT_EQ(o.toolPath, fs::path("/opt/z/bin/zebtool"));
        // The last folder is the share beside the program's own bin: /opt/z/bin/zebkit gives
        // /opt/z/share.
        EXPECT_EQ(o.systemDataDirs,
                  (std::vector<fs::path>{"/usr/local/share", "/usr/share", "/opt/z/share"}));
    }
    ScopedEnv dataHome("XDG_DATA_HOME", "/x/data");
    ScopedEnv dataDirs("XDG_DATA_DIRS", "/a:relative::/b/");
    const auto o = ShellRegistrationOptions::ForProgram("/usr/bin/zebkit", {});
    EXPECT_EQ(o.dataHome, fs::path("/x/data"));
    // The relative entry and the empty one between the colons are dropped, and /b/ keeps its
    // slash. /usr/share comes in at the end, from the program's place in /usr/bin.
    EXPECT_EQ(o.systemDataDirs, (std::vector<fs::path>{"/a", "/b/", "/usr/share"}));
}

}  // namespace
