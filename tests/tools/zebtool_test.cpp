// zebtool, run as the built program on real files.
#include <sstream>

#include "tests/support/zebtool_run.h"

using zebtest::ProgramRun;
using zebtest::ZebtoolFixture;

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;

// Runs the tool with a command line and checks its exit status, standard output and standard
// error. A test that needs a library builds the bytes in memory, writes them to a path from the
// fixture and then names that path, quoted, on the command line. Status 0 stands for success, 1
// for a file that could not be handled and 2 for bad usage.
class ZebtoolTest : public ZebtoolFixture {};

TEST_F(ZebtoolTest, HelpVersionAndBadUsage) {
    ProgramRun help = Zebtool("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"info FILE", "copy IN OUT", "pack", "unpack"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    ProgramRun version = Zebtool("--version");
    EXPECT_EQ(version.status, 0);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(version.out.rfind("zebtool ", 0), 0u) << version.out;

    struct Case { const char* arguments; const char* error; };
    for (const Case& c : {Case{"", "usage: zebtool"}, Case{"frobnicate", "unknown command 'frobnicate'"},
                          Case{"info", "usage: zebtool info FILE"}, Case{"copy a", "usage: zebtool copy IN OUT"}}) {
        ProgramRun run = Zebtool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << ": " << run.err;
    }
}

// Every command of the list answers --help with its usage, and every option
// its usage names is explained there.
TEST_F(ZebtoolTest, EveryCommandExplainsItsOptions) {
    const std::string list = Zebtool("--help").out;
    const std::size_t start = list.find("commands:\n");
    ASSERT_NE(start, std::string::npos) << list;
    // The heading with its newline is 10 characters long, so reading starts at the first command.
    std::istringstream lines(list.substr(start + 10));
    std::string line;
    int commands = 0;
    // Reads to the end of the output, so whatever follows the heading is taken as a command row.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        SCOPED_TRACE(name);
        ++commands;
        ProgramRun help = Zebtool(name + " --help");
        EXPECT_EQ(help.status, 0) << help.err;
        const std::string usageLine = help.out.substr(0, help.out.find('\n'));
        EXPECT_EQ(usageLine.rfind("usage: zebtool " + name, 0), 0u) << help.out;
        // "usage: zebtool " is 15 characters; what remains, such as "copy IN OUT", must stand in
        // the list's row.
        EXPECT_NE(line.find(usageLine.substr(15)), std::string::npos) << "the list shows the same usage";
        const std::size_t options = help.out.find("\noptions:\n");
        // A flag ends at a space, a bracket or a bar: "[--dither MODE]" yields "--dither". A usage
        // without flags skips the loop and needs no options section.
        for (std::size_t at = usageLine.find("--"); at != std::string::npos; at = usageLine.find("--", at + 2)) {
            const std::string flag = usageLine.substr(at, usageLine.find_first_of(" ]|", at) - at);
            ASSERT_NE(options, std::string::npos) << help.out;
            // The search starts at the heading, whose own closing newline lets the first option
            // match too.
            EXPECT_NE(help.out.find("\n  " + flag, options), std::string::npos) << flag << " not explained";
        }
    }
    // Without a minimum, an empty list would pass, as the loop would check nothing.
    EXPECT_GE(commands, 6);
}

TEST_F(ZebtoolTest, InfoListsEntriesAndFirstColours) {
    Bytes file = FileBuilder().Header(FileBuilder::Palette::Distinct).Word(2)
                     .Entry(4, 2, FileBuilder::PatternColumns(4, 2))
                     .Entry(1, 5, FileBuilder::PatternColumns(1, 5)).bytes;
    zebtest::WriteFile(Path("two.zeb"), file);
    ProgramRun run = Zebtool("info " + Quoted("two.zeb"));
    EXPECT_EQ(run.status, 0) << run.err;
    // Eight colours are shown. Colour k has red 4k, green 0 and blue 20k, so the last, k = 7, is
    // 28, 0, 140: #1c008c.
    EXPECT_EQ(run.out,
              "entries: 2\n0: 4x2\n1: 1x5\n"
              "palette: 256 colours: #000000 #040014 #080028 #0c003c #100050 #140064 #180078 #1c008c\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ZebtoolTest, InfoOnEmptyFile) {
    zebtest::WriteFile(Path("empty.zeb"), {});
    ProgramRun run = Zebtool("info " + Quoted("empty.zeb"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "entries: 0\npalette: none\n");
}

TEST_F(ZebtoolTest, FailuresUseTheEditorsMessages) {
    // The entry claims 4 x 4 = 16 pixels but brings 3 bytes, so the data runs out inside it.
    zebtest::WriteFile(Path("cut.zeb"), FileBuilder().Header().Word(1).Entry(4, 4, {1, 2, 3}).bytes);
    ProgramRun cut = Zebtool("info " + Quoted("cut.zeb"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "zebtool: " + Path("cut.zeb").string() +
                           ": Unexpected file format. The file ends inside the pixels of entry 0 of 1 (4 x 4).\n");
    EXPECT_EQ(cut.out, "");

    ProgramRun missing = Zebtool("copy " + Quoted("missing.zeb") + " " + Quoted("out.zeb"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zebtool: " + Path("missing.zeb").string() + " was not found.\n");
    // The copy stops when opening fails, before anything is saved, so no output file may appear.
    EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));
}

TEST_F(ZebtoolTest, CopyWritesTheSameBytes) {
    // The sizes cover a width that is no multiple of four, where row padding would show, a side
    // too large for one byte, and a single pixel.
    Bytes file = FileBuilder().Header(FileBuilder::Palette::Distinct).Word(3)
                     .Entry(3, 7, FileBuilder::PatternColumns(3, 7))
                     .Entry(256, 256, FileBuilder::PatternColumns(256, 256, 1))
                     .Entry(1, 1, {200}).bytes;
    zebtest::WriteFile(Path("in.zeb"), file);
    ProgramRun run = Zebtool("copy " + Quoted("in.zeb") + " " + Quoted("out.zeb"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(zebtest::ReadFile(Path("out.zeb")), file);
}

}  // namespace
