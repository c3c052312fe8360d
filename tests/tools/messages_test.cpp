// zebtool's error lines, run as the built program on real files: each names
// its file once and says why, and what a user must not meet (a pack past
// the format's entry count, a palette name that breaks its file, names that
// stop sorting in entry order) is shown through the real commands.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/PngWriter.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/library_test.h"
#include "tests/support/zebtool_run.h"

using zebtest::ProgramRun;
using zebtest::ZebtoolFixture;

namespace {

using zebtest::BmpSpec;
using zebtest::BuildBmp;
using zebtest::Bytes;
using zebtest::FileBuilder;

class MessagesTest : public ZebtoolFixture {};

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A sound 2 x 1 8-bit file of n colours; the change makes it unsound.
Bytes Bmp(void (*change)(BmpSpec&)) {
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.clrUsed = 4;
    s.colours = zebtest::Greys(4);
    s.pixels = {1, 2, 0, 0};
    change(s);
    return BuildBmp(s);
}

// A sound 2 x 1 indexed PNG whose named chunk's checksum is wrong.
Bytes PngWithBadCrc(const char* type) {
    Bytes file = png::EncodeIndexed(2, 1, Bytes{0, 1}, Bytes{0, 0, 0, 255, 255, 255});
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        if (std::equal(type, type + 4, file.begin() + std::ptrdiff_t(at + 4))) {
            file[at + 8 + length] ^= 0x55;
            break;
        }
        at += 12 + length;
    }
    return file;
}

Bytes Cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// One case per kind of reason: the bitmap reader's header, compression,
// pixel data and index checks, libpng's own errors and a PNG cut short,
// the library reader's, and the file system's.
TEST_F(MessagesTest, EachRefusalIsOneLineNamingTheFileOnceWithItsReason) {
    const Bytes twoEntries = FileBuilder().Header().Word(2).Entry(1, 1, {0}).Entry(2, 2, {0, 1, 2, 3}).bytes;
    struct Case {
        const char* name;
        const char* command;  // pack or info
        Bytes file;           // none: the file does not exist
        std::string message;  // after the path
    };
    const std::vector<Case> cases = {
        {"compression", "pack", Bmp([](BmpSpec& s) { s.compression = 7; }),
         " has a bad format. Compression 7 is not supported."},
        {"header", "pack", Bmp([](BmpSpec& s) { s.headerSize = 20; }),
         " has a bad format. A header of 20 bytes is not known."},
        {"pixel data", "pack", Cut(Bmp([](BmpSpec&) {}), 54 + 16 + 1),
         " has a bad format. The file ends inside the pixel data."},
        {"index", "pack", Bmp([](BmpSpec& s) { s.pixels = {1, 9, 0, 0}; }),
         " has a bad format. The pixel index 9 lies beyond the colour table of 4 colours."},
        {"libpng", "pack", PngWithBadCrc("IDAT"), " has a bad format. PNG: IDAT: CRC error."},
        {"PNG cut short", "pack", Cut(PngWithBadCrc("none"), 40),
         " has a bad format. The file ends inside the image data."},
        {"library", "info", Cut(twoEntries, twoEntries.size() - 2),
         ": Unexpected file format. The file ends inside the pixels of entry 1 of 2 (2 x 2)."},
        {"library header", "info", Cut(twoEntries, 773 + 14 + 5),
         ": Unexpected file format. The file ends inside the header of entry 1 of 2."},
        {"file", "info", {}, " was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".in").string();
        if (!c.file.empty()) zebtest::WriteFile(path, c.file);
        const std::string command = std::string(c.command) == "pack" ? "pack " + Quoted("out.zeb") + " " : "info ";
        ProgramRun run = Zebtool(command + zebtest::Quote(path));
        EXPECT_EQ(run.status, 1);
        const std::string first = run.err.substr(0, run.err.find('\n') + 1);
        EXPECT_EQ(first, "zebtool: " + path + c.message + "\n");
        EXPECT_EQ(Occurrences(first, path), 1u);
        EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));
    }
}

// The format counts entries in 16 bits: a pack of more inputs than that says
// so before it reads any of them.
TEST_F(MessagesTest, PackPastTheEntryCountSaysTheLibraryIsFull) {
    zebtest::WriteFile(Path("a.bmp"), Bmp([](BmpSpec&) {}));
    // Through a script: one command line of 65536 arguments is too long for sh -c.
    std::string script = "cd " + Quoted(".") + " && " + zebtest::Quote(zebtest::ZebtoolPath()) + " pack out.zeb";
    for (int k = 0; k < 65536; ++k) script += " a.bmp";
    zebtest::WriteText(Path("pack.sh"), script + "\n");
    ProgramRun run = zebtest::RunCommand("sh " + Quoted("pack.sh"), m_dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zebtool: out.zeb: The library is full (65535 entries).\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.zeb")));
}

// A GIMP palette's name is one header line, whatever the file is called.
TEST_F(MessagesTest, PaletteOfAFileWithALineBreakInItsNameKeepsTheFormat) {
    const std::string name = "two\nlines.zeb";
    zebtest::WriteFile(Path(name), FileBuilder().Header(FileBuilder::Palette::Distinct).Word(0).bytes);
    ProgramRun run = Zebtool("palette " + Quoted(name));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("#\n") + 2), "GIMP Palette\nName: two lines\nColumns: 16\n#\n");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4 + 256);
}

// Past 9999 entries every name takes the width of the last index, so the
// names sort in entry order (and pack dir/* keeps it).
TEST_F(MessagesTest, UnpackNamesSortInEntryOrder) {
    constexpr int kEntries = 10001;
    FileBuilder builder;
    builder.Header().Word(kEntries);
    for (int k = 0; k < kEntries; ++k) builder.Entry(1 + k % 3, 1, Bytes(std::size_t(1 + k % 3), std::uint8_t(k)));
    zebtest::WriteFile(Path("many.zeb"), builder.bytes);
    // Ten thousand files each made durable: on a memory file system where there is one.
    std::string pattern = std::filesystem::exists("/dev/shm") ? "/dev/shm/zebtool-unpack-XXXXXX" : Path("out-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path out = pattern;
    struct Removed {
        std::filesystem::path folder;
        ~Removed() { std::error_code ec; std::filesystem::remove_all(folder, ec); }
    } removed{out};
    ProgramRun run = Zebtool("unpack " + Quoted("many.zeb") + " " + zebtest::Quote(out.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(out)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), std::size_t(kEntries));
    EXPECT_EQ(names.front(), "00000.bmp");
    EXPECT_EQ(names[9999], "09999.bmp");
    EXPECT_EQ(names.back(), "10000.bmp");
    // In name order, the widths run 1, 2, 3, 1, ... as the entries do.
    for (int k : {0, 1, 2, 9998, 9999, 10000}) {
        const Bytes file = zebtest::ReadFile(out / names[std::size_t(k)]);
        ASSERT_GT(file.size(), 22u);
        EXPECT_EQ(file[18], 1 + k % 3) << names[std::size_t(k)];
    }
}

}  // namespace
