// Palette files of other programs: every form read by its content from tiny
// hand-written files, the errors that name the file and the line, and the
// written forms read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/PaletteFile.h"
#include "platform/desktop/PngWriter.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/case_name.h"

using namespace zebtest;
using palettefile::PaletteFileError;
using palettefile::ReadPalette;

namespace {

// Copying through the iterators keeps zero bytes inside the string, which the short RIFF and
// bitmap cases rely on.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An Adobe table: the colours, the rest black; with the count when asked.
Bytes Act(const std::vector<bmp::Rgb>& colours, bool withCount) {
    // 256 slots of three bytes make 768, and slots no colour fills stay zero, so black. More than
    // 256 colours would write past the end.
    Bytes b(768, 0);
    for (std::size_t k = 0; k < colours.size(); ++k) {
        b[3 * k] = colours[k].red;
        b[3 * k + 1] = colours[k].green;
        b[3 * k + 2] = colours[k].blue;
    }
    // The count is two bytes, high byte first, followed by 0xFF 0xFF, for 772 bytes in all. The
    // high byte is fixed at 0, so this holds for at most 255 colours; three give 0, 3, 0xFF, 0xFF.
    if (withCount) b.insert(b.end(), {0, std::uint8_t(colours.size()), 0xFF, 0xFF});
    return b;
}

// The chunks are built first because the outer header states their total size.
Bytes Riff(const std::vector<bmp::Rgb>& colours, bool extraChunkFirst) {
    Bytes chunks;
    // The stated size is 3, and the fourth byte is padding that the size leaves out. A reader that
    // skips only three bytes misses the start of the data chunk.
    if (extraChunkFirst) chunks.insert(chunks.end(), {'x', 'y', 'z', ' ', 3, 0, 0, 0, 1, 2, 3, 0});  // padded to even
    chunks.insert(chunks.end(), {'d', 'a', 't', 'a'});
    // Two bytes of version, two of count, then four per colour: 16 for three colours.
    Put32(chunks, std::uint32_t(4 + 4 * colours.size()));
    Put16(chunks, 0x300);
    Put16(chunks, std::uint32_t(colours.size()));
    for (const auto& c : colours) chunks.insert(chunks.end(), {c.red, c.green, c.blue, 0});
    Bytes b = {'R', 'I', 'F', 'F'};
    // This size starts counting at the form type, so it is 4 plus the chunks. For three colours
    // and no extra chunk that is 4 + 24 = 28, in a file of 36 bytes.
    Put32(b, std::uint32_t(4 + chunks.size()));
    b.insert(b.end(), {'P', 'A', 'L', ' '});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

Bytes IndexedPng(const std::vector<bmp::Rgb>& colours) {
    Bytes rgb;
    for (const auto& c : colours) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
    // One pixel each for the first and the last slot, here 0 and 2, so both ends of the table are
    // in use. The list must not be empty, or the subtraction wraps round to 255.
    const Bytes pixels = {0, std::uint8_t(colours.size() - 1)};
    return png::EncodeIndexed(2, 1, pixels, rgb);
}

Bytes PaletteBmp(const std::vector<bmp::Rgb>& colours) {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bitCount = 8;
    // An 8-bit bitmap may hold up to 256 colours; stating the number makes the table exactly as
    // long as the list.
    s.clrUsed = std::uint32_t(colours.size());
    for (const auto& c : colours) s.colours.push_back({c.red, c.green, c.blue});
    // A single pixel, filled up to the four bytes a bitmap row takes at least.
    s.pixels = {0, 0, 0, 0};
    return BuildBmp(s);
}

// Both ends of the range occur, and no colour reads the same with red and blue exchanged, so a
// reader that mixes up the channels fails.
const std::vector<bmp::Rgb> kThree = {{255, 0, 0}, {0, 128, 7}, {1, 2, 255}};

struct ReadCase {
    const char* name;
    Bytes bytes;
    std::vector<bmp::Rgb> colours;
};

class PaletteFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PaletteFileRead, GivesTheColoursInOrder) {
    // Comparing whole vectors checks the number of colours as well as their order.
    EXPECT_EQ(ReadPalette(GetParam().bytes, "p"), GetParam().colours);
}

// Without a count the file cannot tell used slots from unused ones, so all 256 are expected back,
// black from slot 3 on.
std::vector<bmp::Rgb> Act256() {
    std::vector<bmp::Rgb> all(256);
    all[0] = kThree[0], all[1] = kThree[1], all[2] = kThree[2];
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, PaletteFileRead,
    ::testing::Values(
        ReadCase{"gimp", Text("GIMP Palette\nName: Three\nColumns: 4\n# made by hand\n255   0   0\tRed\n"
                              "  0 128   7 Dark green\n\n  1   2 255\n"), kThree},
        ReadCase{"gimp crlf without names", Text("GIMP Palette\r\n255 0 0\r\n0 128 7\r\n1 2 255"), kThree},
        ReadCase{"jasc crlf", Text("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 7\r\n1 2 255\r\n"), kThree},
        ReadCase{"jasc lf", Text("JASC-PAL\n0100\n3\n255 0 0\n0 128 7\n1 2 255\n\n"), kThree},
        ReadCase{"riff", Riff(kThree, false), kThree},
        ReadCase{"riff with another chunk first", Riff(kThree, true), kThree},
        ReadCase{"act 768", Act(kThree, false), Act256()},
        ReadCase{"act 772 with count", Act(kThree, true), kThree},
        ReadCase{"hex with and without hash", Text("#ff0000\n\n  008007 \r\n0102FF\n"), kThree},
        ReadCase{"png colour table", IndexedPng(kThree), kThree},
        ReadCase{"bmp colour table", PaletteBmp(kThree), kThree},
        // 96 hex lines make exactly the size of an Adobe table: the text wins.
        ReadCase{"hex of 768 bytes", Text([] {
                     std::string s;
                     // Seven characters and a line feed are 8 bytes, and 96 times 8 is 768.
                     for (int k = 0; k < 96; ++k) s += "#0000ff\n";
                     return s;
                 }()),
                 std::vector<bmp::Rgb>(96, bmp::Rgb{0, 0, 255})},
        // An Adobe table whose first colours spell a signature is still one.
        ReadCase{"act starting with BM", Act({{'B', 'M', 0}}, false), [] {
                     std::vector<bmp::Rgb> all(256);
                     all[0] = {'B', 'M', 0};
                     return all;
                 }()}),
    [](const auto& info) { return CaseName(info.param.name); });

struct ErrorCase {
    const char* name;
    Bytes bytes;
    // The full text expected, or only its beginning when it ends with an opening bracket.
    std::string message;
};

class PaletteFileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PaletteFileErrors, NameTheFileAndTheLine) {
    try {
        ReadPalette(GetParam().bytes, "my.pal");
        // Reached only when nothing was thrown; without it a malformed file that reads quietly
        // would pass.
        FAIL() << "read without an error";
    } catch (const PaletteFileError& e) {
        // A reason the image readers give is theirs: only the part before it is ours.
        const std::string& want = GetParam().message;
        const std::string got = e.what();
        // Cutting from position 0 is valid even when the message is shorter than the wanted part;
        // the two then simply differ.
        EXPECT_EQ(want.ends_with("(") ? got.substr(0, want.size()) : got, want);
    }
}

std::string ManyLines(const std::string& head, int count) {
    std::string s = head;
    for (int k = 0; k < count; ++k) s += "1 2 3\n";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, PaletteFileErrors,
    ::testing::Values(
        ErrorCase{"gimp component over 255", Text("GIMP Palette\n1 2 3\n1 256 3\n"),
                  "my.pal, line 3: expected a colour: red, green and blue from 0 to 255, then its name."},
        ErrorCase{"gimp two numbers", Text("GIMP Palette\nName: x\n10 20\n"),
                  "my.pal, line 3: expected a colour: red, green and blue from 0 to 255, then its name."},
        ErrorCase{"gimp no colours", Text("GIMP Palette\nName: empty\n#\n"), "my.pal: the palette holds no colours."},
        ErrorCase{"gimp 257 colours", Text(ManyLines("GIMP Palette\n", 257)), "my.pal, line 258: more than 256 colours."},
        ErrorCase{"jasc bad version", Text("JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n"), "my.pal, line 2: expected the version 0100."},
        ErrorCase{"jasc count not a number", Text("JASC-PAL\n0100\nthree\n"), "my.pal, line 3: expected the number of colours."},
        ErrorCase{"jasc count over 256", Text("JASC-PAL\n0100\n300\n"), "my.pal, line 3: more than 256 colours."},
        ErrorCase{"jasc cut short", Text("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n"),
                  "my.pal, line 6: the file ends after 2 of its 3 colours."},
        ErrorCase{"jasc name after colour", Text("JASC-PAL\n0100\n1\n1 2 3 red\n"),
                  "my.pal, line 4: expected a colour: red, green and blue from 0 to 255."},
        ErrorCase{"jasc more than announced", Text("JASC-PAL\n0100\n1\n1 2 3\n4 5 6\n"),
                  "my.pal, line 5: more colours than line 3 announces (1)."},
        ErrorCase{"hex five digits", Text("#ff0000\n  00807 \n"), "my.pal, line 2: expected a colour as #rrggbb."},
        ErrorCase{"hex bad digit", Text("#ff0000\n#ff00zz\n"), "my.pal, line 2: expected a colour as #rrggbb."},
        ErrorCase{"riff not a palette", Text(std::string("RIFF\x04\0\0\0WAVE", 12)), "my.pal: a RIFF file, but not a palette."},
        ErrorCase{"riff without data", Text(std::string("RIFF\x04\0\0\0PAL ", 12)), "my.pal: the RIFF palette has no colour data."},
        ErrorCase{"riff cut short", [] {
                      Bytes b = Riff(kThree, false);
                      // Only the unused fourth byte of the last colour goes. All three colours are
                      // still complete, but the chunk announces 16 bytes and 15 are left.
                      b.resize(b.size() - 1);
                      return b;
                  }(),
                  "my.pal: the RIFF palette is cut short."},
        ErrorCase{"act count zero", [] {
                      Bytes b = Act(kThree, true);
                      // Byte 769 is the low half of the count after the 768 colour bytes. The high
                      // half is 0 already, so the count becomes 0.
                      b[769] = 0;
                      return b;
                  }(),
                  "my.pal: the colour table says it uses 0 colours (1 to 256 are possible)."},
        ErrorCase{"true colour png", [] {
                      const Bytes rgba = {1, 2, 3, 255};
                      return png::EncodeRgba(1, 1, rgba);
                  }(),
                  "my.pal: the PNG image has no colour table (it is not an indexed image)."},
        ErrorCase{"damaged bmp", Text(std::string("BM\x10\0", 4)), "my.pal: the bitmap cannot be read ("},
        ErrorCase{"anything else", Text("hello\n"),
                  "my.pal: not a palette file (GIMP, JASC or RIFF palette, Adobe colour table, hex colours, or a PNG "
                  "or BMP image with a colour table)."},
        ErrorCase{"empty", Bytes{},
                  "my.pal: not a palette file (GIMP, JASC or RIFF palette, Adobe colour table, hex colours, or a PNG "
                  "or BMP image with a colour table)."}),
    [](const auto& info) { return CaseName(info.param.name); });

// Every written form reads back to the same 256 colours.
class PaletteFileWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(PaletteFileWrite, ReadsBackUnchanged) {
    palettefile::Format format;
    // Must stop the test on failure, since the format has no value until the name is recognised.
    ASSERT_TRUE(palettefile::FormatFromName(GetParam(), format));
    std::vector<bmp::Rgb> colours(256);
    // The channels run differently, so exchanged channels or slots show up. Slot 40 is 40, 215 and
    // 280 - 256 = 24.
    for (std::size_t k = 0; k < 256; ++k) colours[k] = {std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t(k * 7)};
    // The line break in the name is deliberate: written as it is, its second half could stand on a
    // line of its own in a text form and be read as a colour.
    const Bytes file = palettefile::WritePalette(format, colours, "line one\nline two");
    EXPECT_EQ(ReadPalette(file, "out"), colours);
}

// The parameters serve directly as test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryForm, PaletteFileWrite, ::testing::Values("gpl", "pal", "hex", "act"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PaletteFileWrite, GimpNameStaysOnOneLine) {
    const std::vector<bmp::Rgb> one = {{1, 2, 3}};
    const Bytes file = palettefile::WritePalette(palettefile::Format::Gimp, one, "a\nb\r\tc");
    // Each control character becomes one space, so the carriage return and the tab leave two
    // between b and c.
    EXPECT_EQ(std::string(file.begin(), file.end()), "GIMP Palette\nName: a b  c\nColumns: 16\n#\n  1   2   3\tIndex 0\n");
}

TEST(PaletteFileWrite, ActIs768BytesForAFullPalette) {
    const std::vector<bmp::Rgb> all(256, bmp::Rgb{9, 8, 7});
    const Bytes file = palettefile::WritePalette(palettefile::Format::Act, all, "");
    // A full palette needs no count after the colours. The check must stop the test, because the
    // next line reads up to byte 767.
    ASSERT_EQ(file.size(), 768u);
    // The last slot, 255, begins at 3 * 255 = 765.
    EXPECT_EQ((Bytes{file[765], file[766], file[767]}), (Bytes{9, 8, 7}));
}

}  // namespace
