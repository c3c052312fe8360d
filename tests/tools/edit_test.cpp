// zebtool add, remove, move and info --json: a library changed in place by
// the built program, read back from its file.
#include <string>
#include <vector>

#include "library/Json.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::ProgramRun;

namespace {

// Entries are told apart by width, so one string of letters shows both which entries a command
// left and in what order. Tests send a command through Run, then judge it by the file on disk,
// through Order or by its raw bytes.
class EditTest : public zebtest::ZebtoolFixture {
protected:
    // lib.zeb of entries A..E: entry k is k + 1 pixels wide, filled with index k + 1.
    void SetUp() override {
        ZebtoolFixture::SetUp();
        std::vector<zebtest::EntrySpec> entries;
        // For k = 2 this is entry C: 3 pixels wide, 2 high, filled with 3.
        for (int k = 0; k < 5; ++k) entries.push_back({k + 1, 2, std::uint8_t(k + 1)});
        zebtest::WriteFile(Path("lib.zeb"), zebtest::LibraryBytes(entries));
        // F.bmp and G.bmp: 6 and 7 pixels wide.
        for (int width : {6, 7}) {
            zebtest::BmpSpec s;
            s.width = width;
            s.clrUsed = 2;
            s.colours = zebtest::Greys(2);
            s.pixels = zebtest::Rows8(width, {Bytes(std::size_t(width), 1)});
            // Width 6 gives F and width 7 gives G, the letters that follow E, so an added bitmap
            // shows up in Order under its own file name.
            zebtest::WriteFile(Path(std::string(1, char('A' + width - 1)) + ".bmp"), zebtest::BuildBmp(s));
        }
    }
    // The entries of lib.zeb by their letters.
    std::string Order() {
        // The file is parsed afresh on each call, so the letters show what was really written.
        CZEBkitDoc doc;
        zebtest::LoadFromBytes(doc, zebtest::ReadFile(Path("lib.zeb")));
        std::string letters = zebtest::LetteredOrder(doc);
        doc.DeleteContents();
        return letters;
    }
    // Lets a case name its files plainly: each of the four names below is swapped for its quoted
    // full path before the line goes to the shell. Any other file has to be quoted by the caller
    // and sent through Zebtool.
    ProgramRun Run(const std::string& arguments) {
        std::string line = arguments;
        for (const char* name : {"lib.zeb", "F.bmp", "G.bmp", "missing.bmp"})
            for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 3)) {
                const std::string quoted = Quoted(name);
                line.replace(at, std::string(name).size(), quoted);
                // With the 3 that the loop adds back, the search goes on just behind the quoted
                // path. That path contains the name itself, so a search from inside it would find
                // the name again and never end.
                at += quoted.size() - 3;
            }
        return Zebtool(line);
    }
};

TEST_F(EditTest, ChangesInPlace) {
    struct Case {
        const char* arguments;
        const char* order;
    };
    // A move's second number is the place in the finished order: moving 4 to 1 puts E second,
    // AEBCD. Numbers to remove refer to the library as it was and may repeat in any order: 3 1 3
    // takes out B and D. Added files keep their argument order, and --at 5 equals appending.
    for (const Case& c : {Case{"move lib.zeb 0 4", "BCDEA"}, Case{"move lib.zeb 4 1", "AEBCD"},
                          Case{"move lib.zeb 2 2", "ABCDE"}, Case{"remove lib.zeb 1 3", "ACE"},
                          Case{"remove lib.zeb 3 1 3", "ACE"}, Case{"remove lib.zeb 4 3 2 1 0", ""},
                          Case{"add lib.zeb F.bmp G.bmp", "ABCDEFG"}, Case{"add lib.zeb F.bmp G.bmp --at 2", "ABFGCDE"},
                          Case{"add lib.zeb --at 0 G.bmp F.bmp", "GFABCDE"}, Case{"add lib.zeb F.bmp --at 5", "ABCDEF"}}) {
        // Writes lib.zeb anew, as the cases share one test and each expected order starts from
        // ABCDE.
        SetUp();
        SCOPED_TRACE(c.arguments);
        ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Order(), c.order);
    }
}

// Anything out of range, or an image that does not import, leaves the file
// byte for byte as it was, and says why.
TEST_F(EditTest, RefusalsChangeNothing) {
    // One copy serves all the cases, since none of them may change the file.
    const Bytes before = zebtest::ReadFile(Path("lib.zeb"));
    const std::string lib = Path("lib.zeb").string();
    struct Case {
        const char* arguments;
        std::string error;
        int status;
    };
    // Shared by the three cases that name entry 5. The file has five entries, so 5 is the first
    // number past the end.
    const std::string range = "zebtool: " + lib + ": there is no entry 5: the library has 5 entries, 0 to 4\n";
    // Status 1 means the command was understood but refused, 2 that its arguments were wrong. An
    // entry may be added before 5, the end, but not before 6; -1 counts as a wrong argument, not
    // as an entry out of range.
    for (const Case& c :
         {Case{"move lib.zeb 0 5", range, 1}, Case{"move lib.zeb 5 0", range, 1}, Case{"remove lib.zeb 1 5", range, 1},
          Case{"add lib.zeb F.bmp --at 6",
               "zebtool: " + lib + ": cannot add before entry 6: the library has 5 entries (--at 0 to 5)\n", 1},
          Case{"add lib.zeb F.bmp missing.bmp", "", 1}, Case{"remove lib.zeb -1", "usage: zebtool remove", 2},
          Case{"move lib.zeb 1", "usage: zebtool move", 2}, Case{"add lib.zeb F.bmp --at x", "usage: zebtool add", 2},
          Case{"add lib.zeb --at 1", "usage: zebtool add", 2}}) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // An empty text marks the missing.bmp case, whose message is checked after the loop. The
        // others are compared as a beginning only, so the rest of a usage text may change.
        if (!c.error.empty()) {
            EXPECT_EQ(run.err.substr(0, c.error.size()), c.error);
        }
        EXPECT_EQ(zebtest::ReadFile(Path("lib.zeb")), before);
    }
    // F.bmp alone would import, yet the one missing input stops the whole command.
    ProgramRun failed = Run("add lib.zeb F.bmp missing.bmp");
    EXPECT_NE(failed.err.find("missing.bmp was not found."), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(lib + ": not written: 1 input failed"), std::string::npos) << failed.err;
    // Run does not replace none.zeb, so the path is quoted here.
    ProgramRun empty = Zebtool("remove " + Quoted("none.zeb") + " 0");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "zebtool: " + Path("none.zeb").string() + " was not found.\n");
}

TEST_F(EditTest, InfoAsJson) {
    ProgramRun run = Run("info lib.zeb --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json::Value info = json::Parse(run.out);
    const json::Value* entries = info.Find("entries");
    // Stops the test before a missing list would be read through a null pointer.
    ASSERT_TRUE(entries && entries->IsArray());
    ASSERT_EQ(entries->Elements().size(), 5u);
    for (int k = 0; k < 5; ++k) {
        const json::Value& e = entries->Elements()[std::size_t(k)];
        ASSERT_TRUE(e.IsObject());
        EXPECT_EQ(e.Find("index")->AsNumber(), k);
        EXPECT_EQ(e.Find("width")->AsNumber(), k + 1);
        EXPECT_EQ(e.Find("height")->AsNumber(), 2);
    }
    const json::Value* palette = info.Find("palette");
    ASSERT_TRUE(palette && palette->IsArray());
    ASSERT_EQ(palette->Elements().size(), 256u);
    // Full range: a stored 63 is ff, a stored 32 is (32 * 255 + 31) / 63 = 130.
    const std::vector<std::string> first = {"#000000", "#ff0000", "#00ff00", "#0000ff", "#ffff00", "#828282"};
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(palette->Elements()[k].AsString(), first[k]) << k;

    // A file of no bytes counts as a library without entries: the command succeeds, and both lists
    // are there but empty.
    zebtest::WriteFile(Path("empty.zeb"), {});
    ProgramRun empty = Zebtool("info " + Quoted("empty.zeb") + " --json");
    EXPECT_EQ(empty.status, 0);
    const json::Value none = json::Parse(empty.out);
    EXPECT_TRUE(none.Find("entries")->Elements().empty());
    EXPECT_TRUE(none.Find("palette")->Elements().empty());
}

}  // namespace
