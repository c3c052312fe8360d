// zebtool unpack --png and zebtool palette, run as the built program.
#include <algorithm>
#include <filesystem>

#include "platform/desktop/PngReader.h"
#include "tests/support/zebtool_run.h"
#include "tests/support/private_fixture.h"

using zebtest::ProgramRun;
using zebtest::ZebtoolFixture;

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;

// The path comes back wrapped in single quotes, ready to be pasted into the one command string
// that Zebtool takes. The name must therefore not hold a single quote itself.
std::string Fixture(const std::string& name) {
    return "'" + zebtest::PrivateFixture(std::filesystem::path(ZEB_SOURCE_DIR) / "tests/fixtures/png" / name).string() + "'";
}

class PngToolTest : public ZebtoolFixture {};

// A library whose palette is three colours and then black; its one entry's
// pixels are 0, 1, 2.
Bytes TinyPaletteLibrary() {
    FileBuilder b;
    // The nine numbers are three colours of three components each, in the stored range of 0 to 63.
    b.Text("ZEB").Raw({63, 0, 0, 0, 32, 63, 1, 2, 3});
    // 253 black colours bring the palette to 256; whatever follows would be read as palette bytes
    // if one were left out.
    b.Raw(Bytes(3 * 253, 0));
    return b.Word(1).Entry(3, 1, {0, 1, 2}).bytes;
}

}  // namespace

// The second library can equal the first only if the PNGs carry each index and the palette in its
// order, so one byte comparison at the end covers both directions.
TEST_F(PngToolTest, PackUnpackAsPngAndPackAgainIsByteIdentical) {
    const std::string sources = Fixture("pil-p4-9.png") + " " + Fixture("im-rgb16-33.png") + " " +
                                Fixture("pil-rgba-1.png") + " " + Fixture("im-rgb-interlaced-7.png");
    ProgramRun pack = Zebtool("pack " + Quoted("first.zeb") + " " + sources);
    ASSERT_EQ(pack.status, 0) << pack.err;
    ProgramRun unpack = Zebtool("unpack --png " + Quoted("first.zeb") + " " + Quoted("out"));
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // One path per line, numbered from 0000 in the order in which the sources were packed.
    EXPECT_EQ(unpack.out, Path("out/0000.png").string() + "\n" + Path("out/0001.png").string() + "\n" +
                              Path("out/0002.png").string() + "\n" + Path("out/0003.png").string() + "\n");
    // Each is an indexed PNG with the library's 256 colours.
    const Bytes second = zebtest::ReadFile(Path("out/0001.png"));
    const png::DecodedPng decoded = png::DecodePng(second);
    EXPECT_TRUE(decoded.indexed);
    EXPECT_EQ(decoded.width, 33u);
    // Three bytes a colour, 768 in all: the palette is written whole, not cut down to the colours
    // this picture uses.
    EXPECT_EQ(decoded.palette.size(), 256u * 3);

    // The files go back in their numbered order, since another order would give the entries
    // another order too.
    ProgramRun again = Zebtool("pack " + Quoted("second.zeb") + " " + Quoted("out/0000.png") + " " + Quoted("out/0001.png") +
                            " " + Quoted("out/0002.png") + " " + Quoted("out/0003.png"));
    ASSERT_EQ(again.status, 0) << again.err;
    const Bytes a = zebtest::ReadFile(Path("first.zeb")), b = zebtest::ReadFile(Path("second.zeb"));
    // Two empty files would also compare equal, so the size is checked before the contents.
    EXPECT_GT(a.size(), 773u);
    EXPECT_TRUE(a == b) << "the libraries differ";
}

TEST_F(PngToolTest, UnpackOfALibraryFileKeepsIndicesThatRepeatAColour) {
    // The grey palette holds every colour four times; the indices must survive.
    FileBuilder b;
    // Looking a pixel up by its colour could land on any of four equal palette entries. Only
    // indices taken over as they are give the same bytes again.
    b.Header(FileBuilder::Palette::Grey).Word(2).Entry(5, 3, FileBuilder::PatternColumns(5, 3)).Entry(1, 1, {200});
    zebtest::WriteFile(Path("lib.zeb"), b.bytes);
    // The copy makes the reference a file that the tool wrote itself, so the comparison is between
    // two outputs of the tool and not with the builder's bytes.
    ASSERT_EQ(Zebtool("copy " + Quoted("lib.zeb") + " " + Quoted("saved.zeb")).status, 0);
    ASSERT_EQ(Zebtool("unpack --png " + Quoted("saved.zeb") + " " + Quoted("out")).status, 0);
    ProgramRun pack = Zebtool("pack " + Quoted("again.zeb") + " " + Quoted("out/0000.png") + " " + Quoted("out/0001.png"));
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_TRUE(zebtest::ReadFile(Path("saved.zeb")) == zebtest::ReadFile(Path("again.zeb")));
}

TEST_F(PngToolTest, PaletteFormatsByteForByte) {
    zebtest::WriteFile(Path("tiny.zeb"), TinyPaletteLibrary());
    // At the full range: stored 63 is 255 and 32 is 130, not 252 and 128.
    std::string gpl = "GIMP Palette\nName: tiny\nColumns: 16\n#\n"
                      "255   0   0\tIndex 0\n"
                      "  0 130 255\tIndex 1\n"
                      "  4   8  12\tIndex 2\n";
    // Here the lines end in CR LF and the numbers are not padded, unlike the GIMP form with its
    // columns three wide.
    std::string pal = "JASC-PAL\r\n0100\r\n256\r\n255 0 0\r\n0 130 255\r\n4 8 12\r\n";
    std::string hex = "#ff0000\n#0082ff\n#04080c\n";
    // Built from a list of characters because a string literal would end at its first zero byte.
    std::string act = {'\xff', 0, 0, 0, '\x82', '\xff', 4, 8, 12};
    // Indices 3 to 255 are black. For act this gives 9 + 253 * 3 = 768 bytes, with nothing after
    // the last colour.
    for (int k = 3; k < 256; ++k) {
        gpl += "  0   0   0\tIndex " + std::to_string(k) + "\n";
        pal += "0 0 0\r\n";
        hex += "#000000\n";
        act += std::string(3, '\0');
    }
    // No option and gpl share one expected text, which pins gpl as the default.
    const std::pair<std::string, std::string> cases[] = {
        {"", gpl}, {" --format gpl", gpl}, {" --format pal", pal}, {" --format hex", hex}, {" --format act", act}};
    for (const auto& [option, want] : cases) {
        SCOPED_TRACE(option);
        ProgramRun run = Zebtool("palette " + Quoted("tiny.zeb") + option);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, want);
        EXPECT_EQ(run.err, "");
    }
}

// Status 2 stands for arguments that make no valid command, status 1 for a valid command that
// fails on its file.
TEST_F(PngToolTest, PaletteUsageAndUnreadableLibrary) {
    zebtest::WriteFile(Path("tiny.zeb"), TinyPaletteLibrary());
    EXPECT_EQ(Zebtool("palette").status, 2);
    EXPECT_EQ(Zebtool("palette " + Quoted("tiny.zeb") + " --format png").status, 2);
    // An option at the end of the line without its value is a usage error too, not a silent fall
    // back to the default.
    EXPECT_EQ(Zebtool("palette " + Quoted("tiny.zeb") + " --format").status, 2);
    ProgramRun missing = Zebtool("palette " + Quoted("missing.zeb"));
    EXPECT_EQ(missing.status, 1);
    // The palette goes to standard output, so a failed run must leave that empty and name the file
    // on the error stream.
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.zeb"), std::string::npos) << missing.err;
    EXPECT_EQ(Zebtool("unpack --bmp " + Quoted("tiny.zeb") + " " + Quoted("out")).status, 2);
}
