// The editor as a desktop program: its installed files pass the desktop's
// own validators, its icons come in every size launchers ask for, and
// --help and --version answer without a display.
#include "resources/VersionRecord.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

const fs::path kProgram = fs::path(ZEB_BINARY_DIR) / "app" / "zebkit";
const fs::path kTool = fs::path(ZEB_BINARY_DIR) / "tools" / "zebtool";

// Asks the shell whether the tool can be found, discarding the output. The name goes into the
// command unquoted, so pass plain program names only.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Width and height from a PNG file's header.
std::pair<unsigned, unsigned> PngSize(const fs::path& path) {
    const std::string b = ReadText(path);
    // The signature takes 8 bytes and the first chunk's length and type another 8, so width starts
    // at 16 and height at 20. A file under 24 bytes yields 0 by 0, which matches no expected size.
    if (b.size() < 24) return {0, 0};
    // Reads four bytes, highest first: 00 00 01 00 gives 256. The cast through uint8_t stops a
    // byte of 0x80 or more from being sign-extended where char is signed.
    auto u32 = [&](std::size_t at) {
        return unsigned(std::uint8_t(b[at])) << 24 | unsigned(std::uint8_t(b[at + 1])) << 16 |
               unsigned(std::uint8_t(b[at + 2])) << 8 | unsigned(std::uint8_t(b[at + 3]));
    };
    return {u32(16), u32(20)};
}

}  // namespace

TEST(DesktopCitizen, InstalledFilesValidateAndIconsComeInEverySize) {
    if (!Have("cmake")) GTEST_SKIP() << "cmake is not on the PATH";
    PrivateHome home;
    const fs::path prefix = home.root / "prefix";
    // Installs the build into a throwaway prefix, so the checks below see the files under their
    // installed names and folders.
    ProgramRun install = RunCommand("cmake --install " + Quote(ZEB_BINARY_DIR) + " --prefix " + Quote(prefix.string()),
                                    home.root);
    // Later checks read from the prefix, so a failed install ends the test here.
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const fs::path icons = prefix / "share/icons/hicolor";
    for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        for (const fs::path& file : {icons / folder / "apps/zebkit.png",
                                     icons / folder / "mimetypes/application-x-zebkit-document.png"}) {
            // The size comparison prints only numbers; the trace adds the name of the file at
            // fault.
            SCOPED_TRACE(file.string());
            EXPECT_EQ(PngSize(file), std::make_pair(size, size));
        }
    }
    for (const fs::path& file : {icons / "scalable/apps/zebkit.svg",
                                 icons / "scalable/mimetypes/application-x-zebkit-document.svg"})
        EXPECT_NE(ReadText(file).find("<svg"), std::string::npos) << file;

    const fs::path desktop = prefix / "share/applications/zebkit.desktop";
    const fs::path metainfo = prefix / "share/metainfo/zebkit.metainfo.xml";
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    const std::string info = ReadText(metainfo);
    // The desktop ID has to equal the file name of the desktop entry, or software centres cannot
    // connect the description with the program.
    EXPECT_NE(info.find("<launchable type=\"desktop-id\">zebkit.desktop</launchable>"), std::string::npos);
    EXPECT_NE(info.find("<mediatype>application/x-zebkit-document</mediatype>"), std::string::npos);
    if (Have("desktop-file-validate")) {
        ProgramRun run = RunCommand("desktop-file-validate " + Quote(desktop.string()), home.root);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        // The validator can print remarks and still exit with 0, so silence is required as well.
        EXPECT_EQ(run.out + run.err, "");
    }
    if (Have("appstreamcli")) {
        // Without network access the result does not depend on whether linked pages can be
        // reached.
        ProgramRun run = RunCommand("appstreamcli validate --no-net " + Quote(metainfo.string()), home.root);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    } else {
        // Unlike the desktop file validator, whose absence merely drops its check, a missing
        // appstreamcli fails the test.
        ADD_FAILURE() << "appstreamcli is missing (Debian's appstream)";
    }
}

TEST(DesktopCitizen, HelpVersionAndUnknownFlagsNeedNoDisplay) {
    if (!fs::exists(kProgram)) GTEST_SKIP() << "zebkit is not built";
    PrivateHome home;
    // Clears both display variables and the Qt platform choice, so a program that started its GUI
    // before looking at its flags would have no display to connect to.
    const std::string bare = home.Env() + "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(kProgram.string());
    ProgramRun version = RunCommand(bare + " --version", home.root);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zebkit 1.0.0.1\n");
    EXPECT_EQ(version.err, "");
    ProgramRun help = RunCommand(bare + " --help", home.root);
    EXPECT_EQ(help.status, 0);
    // Only the usage line is fixed by position; the other phrases may stand anywhere in the help.
    EXPECT_TRUE(help.out.starts_with("usage: zebkit [FILE.zeb]\n")) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_NE(help.out.find("that editor opens it"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    // A mistyped flag is said, not taken for an empty library.
    ProgramRun unknown = RunCommand(bare + " -x", home.root);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "Unknown option -x.\n");
    // Checked after the three runs, so neither the two answers nor the refused flag may leave
    // files in the private home.
    EXPECT_FALSE(fs::exists(home.root / ".config")) << "settings were written";
    EXPECT_FALSE(fs::exists(home.Data())) << "the registration was written";
}

// The version record, both programs and the software centre's release say the same.
TEST(DesktopCitizen, OneVersionEverywhere) {
    if (!fs::exists(kProgram) || !fs::exists(kTool)) GTEST_SKIP() << "zebkit or zebtool is not built";
    const VersionRecord& record = ZebVersionRecord();
    const std::string version = record.version;
    EXPECT_EQ(version, "1.0.0.1");
    std::string numbers;
    for (WORD n : record.fileVersion) numbers += (numbers.empty() ? "" : ".") + std::to_string(n);
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(record.productVersion, record.fileVersion);

    PrivateHome home;
    const std::string env = home.Env() + "env -u DISPLAY -u WAYLAND_DISPLAY ";
    EXPECT_EQ(RunCommand(env + Quote(kProgram.string()) + " --version", home.root).out, "zebkit " + version + "\n");
    EXPECT_EQ(RunCommand(env + Quote(kTool.string()) + " --version", home.root).out, "zebtool " + version + "\n");
    // Reads the copy in the build tree, so no install is needed.
    const std::string info = ReadText(fs::path(ZEB_BINARY_DIR) / "resources/desktop/zebkit.metainfo.xml");
    EXPECT_NE(info.find("<release version=\"" + version + "\" "), std::string::npos) << info;
}
