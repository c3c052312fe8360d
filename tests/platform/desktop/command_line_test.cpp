/*
 * Checks how arguments become a command, a file name and printer settings, and how a file name
 * becomes a full path. Parse runs the span form of ParseCommandLine on a fresh CCommandLineInfo
 * and checks its result, so most parsing tests only compare the fields it filled; the argc/argv
 * form is called directly. The path tests need a known current directory, because relative names
 * are resolved against it. That directory belongs to the whole process, so their fixture changes
 * it and puts it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/desktop/CommandLineInfo.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using Cmd = CCommandLineInfo::Command;

// The check is non-fatal and the info is returned after a refusal too, so a caller can go on to
// read the error text in it.
CCommandLineInfo Parse(std::vector<CString> args, BOOL expected = TRUE) {
    CCommandLineInfo info;
    EXPECT_EQ(ParseCommandLine(std::span<const CString>(args), info), expected);
    return info;
}

TEST(CommandLine, Forms) {
    struct Case {
        std::vector<CString> args;
        Cmd command;
        CString file, printer, driver, port;
    };
    // The table fixes these rules: flags ignore case and may follow the file name, the first file
    // name wins, and surplus arguments are dropped. An argument that starts with a slash but is no
    // known flag is a path, so /pfile and /p/a.zeb are opened, not printed. A lone dash is a file
    // name too.
    const Case cases[] = {
        {{}, Cmd::FileNew, "", "", "", ""},
        {{"a.zeb"}, Cmd::FileOpen, "a.zeb", "", "", ""},
        {{"/home/me/a.zeb"}, Cmd::FileOpen, "/home/me/a.zeb", "", "", ""},
        {{"a.zeb", "b.zeb"}, Cmd::FileOpen, "a.zeb", "", "", ""},
        {{"/p", "a.zeb"}, Cmd::FilePrint, "a.zeb", "", "", ""},
        {{"-P", "/tmp/a.zeb"}, Cmd::FilePrint, "/tmp/a.zeb", "", "", ""},
        {{"a.zeb", "/p"}, Cmd::FilePrint, "a.zeb", "", "", ""},
        {{"/pt", "a.zeb", "Printer", "drv", "port0"}, Cmd::FilePrintTo, "a.zeb", "Printer", "drv", "port0"},
        {{"/PT", "a.zeb", "P", "d", "o", "extra"}, Cmd::FilePrintTo, "a.zeb", "P", "d", "o"},
        {{"/dde"}, Cmd::FileDDE, "", "", "", ""},
        {{"-DDE"}, Cmd::FileDDE, "", "", "", ""},
        {{"/Unregister"}, Cmd::AppUnregister, "", "", "", ""},
        {{"/unregserver"}, Cmd::AppUnregister, "", "", "", ""},
        {{"/Embedding"}, Cmd::FileNew, "", "", "", ""},
        {{"-Automation", "a.zeb"}, Cmd::FileOpen, "a.zeb", "", "", ""},
        {{"/pfile"}, Cmd::FileOpen, "/pfile", "", "", ""},
        {{"/p/a.zeb"}, Cmd::FileOpen, "/p/a.zeb", "", "", ""},
        {{"/dde/x"}, Cmd::FileOpen, "/dde/x", "", "", ""},
        {{"-"}, Cmd::FileOpen, "-", "", "", ""},
    };
    for (const Case& c : cases) {
        const CCommandLineInfo info = Parse(c.args);
        CString joined;
        // The arguments are joined only to label a failure with the command line it came from.
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(info.m_nShellCommand, c.command) << joined;
        EXPECT_EQ(info.m_strFileName, c.file) << joined;
        EXPECT_EQ(info.m_strPrinterName, c.printer) << joined;
        EXPECT_EQ(info.m_strDriverName, c.driver) << joined;
        EXPECT_EQ(info.m_strPortName, c.port) << joined;
    }
}

// The first two flags leave the choice of command to the others, so the third still decides it.
TEST(CommandLine, EmbeddingAndAutomationOnlySetFlags) {
    const CCommandLineInfo info = Parse({"/Embedding", "/AUTOMATION", "/Unregister"});
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_TRUE(info.m_bRunAutomated);
    EXPECT_FALSE(info.m_bShowSplash);
    EXPECT_EQ(info.m_nShellCommand, Cmd::AppUnregister);
}

TEST(CommandLine, MissingPrintArgumentsAndUnknownFlagsFail) {
    EXPECT_EQ(Parse({"/p"}, FALSE).m_strError, "The /p option needs the name of the file to print.");
    // The lists give /pt none, one and three of its four arguments; each is refused with the same
    // message.
    for (std::vector<CString> args : {std::vector<CString>{"/pt"}, {"/pt", "a.zeb"}, {"/pt", "a.zeb", "P", "d"}})
        EXPECT_EQ(Parse(args, FALSE).m_strError,
                  "The /pt option needs a file name, a printer name, a driver name and a port name.");
    // An unknown flag is refused, whatever else is there; "/x" would be a path.
    for (std::vector<CString> args : {std::vector<CString>{"-x"}, {"-unknown", "a.zeb"}, {"a.zeb", "-x", "-y"}}) {
        const CCommandLineInfo info = Parse(args, FALSE);
        // The error names the first unknown flag: for a.zeb -x -y that is args[1], the -x, and -y
        // is not mentioned.
        EXPECT_EQ(info.m_strError, "Unknown option " + (args[0][0] == '-' ? args[0] : args[1]) + ".");
    }
    const char* argv[] = {"zebkit", "/p", nullptr};
    CCommandLineInfo info;
    EXPECT_FALSE(ParseCommandLine(2, argv, info));
}

TEST(CommandLine, ArgvFormSkipsTheProgramName) {
    const char* argv[] = {"zebkit", "/pt", "x.zeb", "P", "D", "O"};
    CCommandLineInfo info;
    EXPECT_TRUE(ParseCommandLine(6, argv, info));
    EXPECT_EQ(info.m_nShellCommand, Cmd::FilePrintTo);
    EXPECT_EQ(info.m_strFileName, "x.zeb");
    EXPECT_EQ(info.m_strPortName, "O");
}

class MakeFullPathTest : public ::testing::Test {
protected:
    // MakeFullPath resolves links and the temporary folder may itself lie behind one, so root is
    // made canonical; otherwise the expected paths could differ in their first part.
    void SetUp() override {
        old = fs::current_path();
        root = fs::canonical(temp.path());
        fs::current_path(root);
    }
    // TearDown runs before the members are destroyed, so the process has left the temporary folder
    // by the time temp goes.
    void TearDown() override { fs::current_path(old); }
    zebtest::TempFolder temp;
    fs::path old, root;
};

TEST_F(MakeFullPathTest, RelativeLinkedAndMissingPaths) {
    zebtest::WriteText(root / "real" / "lib.zeb", "ZEB");
    fs::create_symlink(root / "real" / "lib.zeb", root / "shortcut.zeb");
    fs::create_symlink(root / "real", root / "linkdir");
    fs::create_symlink(root / "nowhere.zeb", root / "dangling.zeb");

    EXPECT_EQ(MakeFullPath("real/lib.zeb"), (root / "real/lib.zeb").string());
    EXPECT_EQ(MakeFullPath("./real/../real/lib.zeb"), (root / "real/lib.zeb").string());
    EXPECT_EQ(MakeFullPath("shortcut.zeb"), (root / "real/lib.zeb").string());
    EXPECT_EQ(MakeFullPath((root / "linkdir/lib.zeb").string()), (root / "real/lib.zeb").string());
    // A path that does not exist is still made absolute and cleaned of dots.
    EXPECT_EQ(MakeFullPath("missing/./x.zeb"), (root / "missing/x.zeb").string());
    // A link to nothing keeps its own name, instead of becoming nowhere.zeb.
    EXPECT_EQ(MakeFullPath("dangling.zeb"), (root / "dangling.zeb").string());
    // The trailing slash goes, while an empty name stays empty and does not turn into the current
    // directory.
    EXPECT_EQ(MakeFullPath("/no/such/dir/"), "/no/such/dir");
    EXPECT_EQ(MakeFullPath(""), "");
}

}  // namespace
