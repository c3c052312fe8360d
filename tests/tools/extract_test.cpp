// zebtool extract: one entry as an indexed PNG or 8-bit bitmap file, read back
// with libpng and the bitmap reader.
#include <filesystem>
#include <string>

#include "library/BmpReader.h"
#include "platform/graphics/FullRange.h"
#include "platform/desktop/PngReader.h"
#include "tests/support/zebtool_run.h"

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::ProgramRun;

namespace {

// The library has two entries of different size and content, and the tests extract the second, so
// a mix-up of entry numbers would show in both the size and the pixels.
class ExtractTest : public zebtest::ZebtoolFixture {
protected:
    void SetUp() override {
        ZebtoolFixture::SetUp();
        // Word(2) writes the entry count and has to agree with the number of Entry calls after it.
        zebtest::WriteFile(Path("lib.zeb"), FileBuilder().Header(FileBuilder::Palette::Distinct).Word(2)
                                                 .Entry(3, 2, FileBuilder::PatternColumns(3, 2))
                                                 .Entry(5, 3, FileBuilder::PatternColumns(5, 3, 9)).bytes);
    }
};

// The distinct palette's colour k as six-bit components, and at full range.
std::uint8_t Full(unsigned v6) { return FullRange(std::uint8_t(v6 << 2)); }
// Has to follow the same rule as the builder's Distinct palette. Red takes the low six bits of k
// and green the top two, spread to 0, 21, 42 or 63, so no two slots share a colour. Slot 200 has
// the six-bit values 8, 63 and 40.
bmp::Rgb PaletteColour(int k) {
    return {Full(unsigned(k & 63)), Full(unsigned((k >> 6) * 21)), Full(unsigned((k * 5) & 63))};
}

// Entry 1's pixels, top row first.
Bytes SecondEntry() {
    // Built row by row from the pattern's formula, while the builder stores columns, so a swap of
    // x and y would show. Pixel (4, 2) is 28 + 26 + 9 = 63.
    Bytes rows;
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 5; ++x) rows.push_back(std::uint8_t(x * 7 + y * 13 + 9));
    return rows;
}

TEST_F(ExtractTest, WritesTheEntrysIndicesAndTheLibraryPalette) {
    ProgramRun png = Zebtool("extract " + Quoted("lib.zeb") + " 1 " + Quoted("one.png"));
    ASSERT_EQ(png.status, 0) << png.err;
    const png::DecodedPng decoded = png::DecodePng(zebtest::ReadFile(Path("one.png")));
    // The indices and palette below are only worth comparing if the PNG was written as indexed.
    ASSERT_TRUE(decoded.indexed);
    EXPECT_EQ(decoded.width, 5u);
    EXPECT_EQ(decoded.height, 3u);
    EXPECT_EQ(decoded.indices, SecondEntry());
    // All 256 colours of three bytes are written, though the entry has only 15 pixels.
    ASSERT_EQ(decoded.palette.size(), 768u);
    for (int k = 0; k < 256; ++k) {
        const bmp::Rgb c = PaletteColour(k);
        EXPECT_EQ(decoded.palette[std::size_t(3 * k)], c.red) << k;
        EXPECT_EQ(decoded.palette[std::size_t(3 * k + 1)], c.green) << k;
        EXPECT_EQ(decoded.palette[std::size_t(3 * k + 2)], c.blue) << k;
    }
    // Slot 63 has red 63. Shifting it up by two bits alone would give 252, so this pins the
    // stretch to full range.
    EXPECT_EQ(decoded.palette[3 * 63], 255) << "a stored 63 leaves as 255";

    ProgramRun bmpRun = Zebtool("extract " + Quoted("lib.zeb") + " 1 " + Quoted("one.bmp"));
    ASSERT_EQ(bmpRun.status, 0) << bmpRun.err;
    const Bytes file = zebtest::ReadFile(Path("one.bmp"));
    const bmp::DecodedBitmap bitmap = bmp::DecodeBmp(file);
    ASSERT_EQ(bitmap.width, 5);
    ASSERT_EQ(bitmap.height, 3);
    Bytes rows;
    // Takes just the 5 pixels of each row, as bitmap rows are padded to a multiple of four bytes.
    for (int y = 0; y < 3; ++y) rows.insert(rows.end(), bitmap.Row(y), bitmap.Row(y) + 5);
    EXPECT_EQ(rows, SecondEntry());
    ASSERT_EQ(bitmap.colours.size(), 256u);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(bitmap.colours[std::size_t(k)], PaletteColour(k)) << k;
}

TEST_F(ExtractTest, RefusesWithoutWriting) {
    struct Case {
        std::string arguments;
        int status;
        std::string error;
    };
    const std::string lib = Path("lib.zeb").string();
    // Entry 2 is one past the end, a refusal with status 1. A number that does not parse and an
    // unknown file ending are usage errors with status 2.
    for (const Case& c : {Case{"2 " + Quoted("out.png"), 1,
                               "zebtool: " + lib + ": there is no entry 2: the library has 2 entries, 0 to 1\n"},
                          Case{"x " + Quoted("out.png"), 2, "usage: zebtool extract"},
                          Case{"0 " + Quoted("out.gif"), 2, "usage: zebtool extract"}}) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = Zebtool("extract " + Quoted("lib.zeb") + " " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, c.error.size()), c.error);
        // Both names are checked after each case, whichever one it asked for.
        EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
        EXPECT_FALSE(std::filesystem::exists(Path("out.gif")));
    }
    zebtest::WriteFile(Path("empty.zeb"), {});
    // With no entries there is no range to quote, so the message is worded differently from the
    // one above.
    ProgramRun empty = Zebtool("extract " + Quoted("empty.zeb") + " 0 " + Quoted("out.png"));
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("there is no entry 0: the library has no entries"), std::string::npos) << empty.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

}  // namespace
