// The bitmap file reader on hand-made files: every layout it reads, and the
// malformed files it must refuse without reading outside the bytes.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "library/BmpReader.h"
#include "tests/support/bmp_builder.h"

using namespace zebtest;
using bmp::BmpFormatError;
using bmp::DecodeBmp;

namespace {

// Indices of the decoded image without the row filler, top row first.
std::vector<Bytes> Rows(const bmp::DecodedBitmap& d) {
    // The rows are copied out, so the result stays valid after the decoded bitmap is gone. RowsOf
    // depends on that, because its bitmap is a temporary.
    std::vector<Bytes> rows;
    for (int y = 0; y < d.height; ++y) rows.emplace_back(d.Row(y), d.Row(y) + d.width);
    return rows;
}

std::vector<Bytes> RowsOf(const Bytes& file) { return Rows(DecodeBmp(file)); }

// Splits the expanded colours into rows. They lie top row first and without filler, so row y
// starts at y * width, not at a multiple of the stride. The product is formed in size_t so that it
// can't overflow an int.
std::vector<std::vector<std::uint32_t>> RgbRows(const bmp::DecodedBitmap& d) {
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = 0; y < d.height; ++y) {
        auto begin = d.rgb.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(d.width));
        rows.emplace_back(begin, begin + d.width);
    }
    return rows;
}

// The colours of rows left in the file (TrueColourRows::FromFile), top row first.
std::vector<std::vector<std::uint32_t>> FileRgbRows(const bmp::DecodedBitmap& d) {
    std::vector<std::vector<std::uint32_t>> rows(std::size_t(d.height));
    for (int y = 0; y < d.height; ++y) {
        // Finds the row in file order. With bottomUp set and a height of 2, image row 0 is the
        // second row in the file. Stepping by stride skips the filler.
        const std::uint8_t* p = d.rows.data() + std::size_t(d.bottomUp ? d.height - 1 - y : y) * d.stride;
        // The file stores blue, green, red, so the bytes 33 22 11 become 0x112233. A step of
        // pixelBytes passes over the fourth byte of a 32-bit pixel without reading it.
        for (int x = 0; x < d.width; ++x, p += d.pixelBytes)
            rows[std::size_t(y)].push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
    return rows;
}

// Builds the valid 8-bit file that many tests start from. The height is positive, so the rows have
// to be stored bottom row first, which Rows8 does unless told otherwise. A test that makes the
// height negative must replace the pixels as well.
BmpSpec Eight(int width, const std::vector<Bytes>& rows, int colours) {
    BmpSpec s;
    s.width = width;
    s.height = int(rows.size());
    s.bitCount = 8;
    // A count of 0 in the header stands for the full table of the bit depth, here 256 entries.
    // Smaller tables have to state their size.
    s.clrUsed = colours == 256 ? 0 : std::uint32_t(colours);
    s.colours = Greys(colours);
    s.pixels = Rows8(width, rows);
    return s;
}

// A width of 5 is padded to a stride of 8, so each stored row has three filler bytes and any
// mix-up of width and stride shows in the result.
const std::vector<Bytes> kFiveByTwo = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};

}  // namespace

// 1078 is 14 bytes of file header, 40 of info header and 256 colours of 4 bytes. The two rows add
// 2 * 8 = 16 bytes.
TEST(BmpReader, EightBitWith256ColoursReadsPixelsFrom1078) {
    BmpSpec s = Eight(5, kFiveByTwo, 256);
    s.pixels = Rows8(5, kFiveByTwo, true, 0xEE);  // filler must not show up
    Bytes file = BuildBmp(s);
    ASSERT_EQ(file.size(), 1078u + 16u);
    auto d = DecodeBmp(file);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 2);
    EXPECT_FALSE(d.trueColour);
    EXPECT_EQ(d.colours.size(), 256u);
    EXPECT_EQ(d.stride, 8u);
    EXPECT_EQ(Rows(d), kFiveByTwo);
}

// With 16 colours the pixels start at 14 + 40 + 16 * 4 = 118. A reader that assumed a full
// 256-colour table would start far past them.
TEST(BmpReader, SixteenColourTableReadsPixelsFrom118) {
    Bytes file = BuildBmp(Eight(5, kFiveByTwo, 16));
    ASSERT_EQ(file.size(), 118u + 16u);
    auto d = DecodeBmp(file);
    ASSERT_EQ(d.colours.size(), 16u);
    // The last grey is white, which shows that the table was read to its end.
    EXPECT_EQ(d.colours[15], (bmp::Rgb{255, 255, 255}));
    EXPECT_EQ(Rows(d), kFiveByTwo);
}

TEST(BmpReader, PixelOffsetOfTheFileIsTrusted) {
    BmpSpec s = Eight(5, kFiveByTwo, 16);
    // The pixels no longer start right after the colour table. Working out their start from the
    // header and table sizes would give a shifted image, so the offset in the file header has to
    // be used.
    s.gap = 10;  // e.g. a writer that aligns the pixels
    const Bytes file = BuildBmp(s);
    auto d = DecodeBmp(file);
    EXPECT_EQ(Rows(d), kFiveByTwo);
}

TEST(BmpReader, EveryHeaderSizeReadsTheSameImage) {
    const std::vector<Bytes> rows = {{0, 1, 2}, {3, 2, 1}, {1, 1, 0}};
    for (std::uint32_t size : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(size);
        BmpSpec s = Eight(3, rows, 4);
        s.headerSize = size;
        // The 12-byte header has no field for a colour count, so an 8-bit file with it must carry
        // all 256 entries.
        if (size == 12) {
            s.clrUsed = 0;
            s.colours = Greys(256);
        }
        const Bytes file = BuildBmp(s);
        auto d = DecodeBmp(file);
        EXPECT_EQ(Rows(d), rows);
        EXPECT_EQ(d.colours.size(), size == 12 ? 256u : 4u);
        // The greys are spread evenly from 0 to 255, so entry 1 is 255 / 255 = 1 in the full table
        // and 255 / 3 = 85 in the table of four.
        const std::uint8_t grey = size == 12 ? 1 : 85;
        EXPECT_EQ(d.colours[1], (bmp::Rgb{grey, grey, grey}));
    }
}

TEST(BmpReader, CoreHeaderColoursAreThreeBytes) {
    BmpSpec s;
    s.headerSize = 12;
    s.width = 2;
    s.height = 1;
    s.bitCount = 1;
    // Two entries are the full table for 1 bit. Entry 1 starts 3 bytes into the table, and a
    // reader that stepped by 4 would return other values for it.
    s.colours = {{10, 20, 30}, {40, 50, 60}};
    s.pixels = {0x40, 0, 0, 0};  // 0 1
    const Bytes file = BuildBmp(s);
    auto d = DecodeBmp(file);
    ASSERT_EQ(d.colours.size(), 2u);
    EXPECT_EQ(d.colours[1], (bmp::Rgb{40, 50, 60}));
    EXPECT_EQ(Rows(d), (std::vector<Bytes>{{0, 1}}));
}

TEST(BmpReader, NegativeHeightIsTopDown) {
    BmpSpec s = Eight(5, kFiveByTwo, 16);
    // Height and pixels change together: the negative height declares the top row first, and the
    // false argument stores the rows that way. Changing only one of them would turn the image
    // upside down.
    s.height = -2;
    s.pixels = Rows8(5, kFiveByTwo, false);
    EXPECT_EQ(RowsOf(BuildBmp(s)), kFiveByTwo);
}

// Both images have widths that don't fill their last byte. The 1-bit row needs 10 bits, so 0xC0
// gives two pixels and its other six bits are ignored. The 4-bit row takes 1 and 15 from 0x1F and
// 7 from 0x70, whose low half is unused.
TEST(BmpReader, OneAndFourBitPixelsUnpackHighBitsFirst) {
    BmpSpec one;
    one.width = 10;
    one.height = 2;
    one.bitCount = 1;
    one.colours = Greys(2);
    // bottom row 1010000011, top row 0111111110
    one.pixels = {0xA0, 0xC0, 0, 0, 0x7F, 0x80, 0, 0};
    EXPECT_EQ(RowsOf(BuildBmp(one)),
              (std::vector<Bytes>{{0, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 0, 1, 0, 0, 0, 0, 0, 1, 1}}));

    BmpSpec four;
    four.width = 3;
    four.height = 1;
    four.bitCount = 4;
    four.colours = Greys(16);
    four.pixels = {0x1F, 0x70, 0, 0};
    EXPECT_EQ(RowsOf(BuildBmp(four)), (std::vector<Bytes>{{1, 15, 7}}));
}

TEST(BmpReader, Rle8RunsLiteralsDeltaAndEndOfLine) {
    BmpSpec s;
    s.width = 6;
    s.height = 3;
    s.compression = 1;
    s.colours = Greys(10);
    s.clrUsed = 10;
    // The end of line moves to column 0 of the middle row, and the delta counts from there, which
    // is how it reaches column 2 of the top row. The literal's three indices are followed by a pad
    // byte, because literal data takes an even number of bytes.
    s.pixels = {
        3, 4, 0, 3, 1, 2, 3, 0,  // bottom row: 4 4 4, literal 1 2 3 (padded)
        0, 0,                    // end of line
        0, 2, 2, 1,              // delta: 2 right, 1 up -> top row, column 2
        2, 9,                    // 9 9
        0, 1,                    // end of bitmap
    };
    const Bytes file = BuildBmp(s);
    auto d = DecodeBmp(file);
    // Pixels that no code writes are index 0: the whole middle row, and the top row on both sides
    // of the two nines.
    EXPECT_EQ(Rows(d), (std::vector<Bytes>{{0, 0, 9, 9, 0, 0}, {0, 0, 0, 0, 0, 0}, {4, 4, 4, 1, 2, 3}}));
}

TEST(BmpReader, Rle4AlternatesNibbles) {
    BmpSpec s;
    s.width = 5;
    s.height = 2;
    s.bitCount = 4;
    s.compression = 2;
    s.colours = Greys(16);
    // A run alternates the high and low half of its byte, starting with the high one. In the top
    // row the literal ends at column 3, the delta skips that column and the last run puts 7 in
    // column 4, so column 3 stays 0.
    s.pixels = {
        5, 0x12,           // bottom: 1 2 1 2 1
        0, 0,
        0, 3, 0xAB, 0xC0,  // literal A B C, 2 bytes (already even)
        0, 2, 1, 0,        // delta 1 right
        1, 0x70,           // 7
        0, 1,
    };
    const Bytes file = BuildBmp(s);
    auto d = DecodeBmp(file);
    EXPECT_EQ(Rows(d), (std::vector<Bytes>{{10, 11, 12, 0, 7}, {1, 2, 1, 2, 1}}));
}

TEST(BmpReader, TrueColourLayouts) {
    // The channels of 0x112233 and of 0x80FF01 all differ, so swapped or shifted channels can't
    // pass unnoticed.
    const std::vector<std::vector<std::uint32_t>> want = {{0x112233, 0xFFFFFF}, {0x000000, 0x80FF01}};
    struct Case {
        const char* name;
        std::uint32_t headerSize;
        std::uint16_t bits;
        std::uint32_t compression;
        // Red, green and blue masks in that order, then an alpha mask for the headers that have a
        // field for it. Alpha never appears in the expected colours.
        std::vector<std::uint32_t> masks;
        Bytes pixels;  // bottom row first
        // Kept per case because 16-bit pixels can't hold the colours in want. A full channel must
        // scale to 255: 0x001F in 5-5-5 is blue 31 and becomes 0x0000FF.
        std::vector<std::vector<std::uint32_t>> expected;
    };
    const std::vector<Case> cases = {
        {"24 bit", 40, 24, 0, {},
         {0, 0, 0, 0x01, 0xFF, 0x80, 0, 0, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0, 0}, want},
        {"32 bit", 40, 32, 0, {},
         {0, 0, 0, 0xAA, 0x01, 0xFF, 0x80, 0xAA, 0x33, 0x22, 0x11, 0, 0xFF, 0xFF, 0xFF, 0}, want},
        {"32 bit fields after a 40-byte header, red and blue swapped", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000},
         {0, 0, 0, 0, 0x80, 0xFF, 0x01, 0, 0x11, 0x22, 0x33, 0, 0xFF, 0xFF, 0xFF, 0}, want},
        {"32 bit fields inside a 108-byte header", 108, 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
         {0, 0, 0, 0, 0, 0x01, 0xFF, 0x80, 0, 0x33, 0x22, 0x11, 0, 0xFF, 0xFF, 0xFF}, want},
        {"16 bit 5-5-5", 40, 16, 0, {},
         {0x00, 0x00, 0x1F, 0x00, 0x00, 0x7C, 0xFF, 0x7F}, {{0xFF0000, 0xFFFFFF}, {0x000000, 0x0000FF}}},
        {"16 bit 5-6-5 fields", 40, 16, 3, {0xF800, 0x07E0, 0x001F},
         {0x00, 0x00, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF}, {{0xFF0000, 0xFFFFFF}, {0x000000, 0x00FF00}}},
        {"16 bit fields inside a 56-byte header", 56, 16, 3, {0xF800, 0x07E0, 0x001F, 0},
         {0x00, 0x00, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF}, {{0xFF0000, 0xFFFFFF}, {0x000000, 0x00FF00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.headerSize = c.headerSize;
        s.width = 2;
        s.height = 2;
        s.bitCount = c.bits;
        s.compression = c.compression;
        s.masks = c.masks;
        s.pixels = c.pixels;
        // The file needs a name here, because rows left in the file point into this buffer and it
        // has to outlive the decoded bitmap.
        const Bytes file = BuildBmp(s);
        auto d = DecodeBmp(file);
        EXPECT_TRUE(d.trueColour);
        EXPECT_TRUE(d.colours.empty());
        EXPECT_EQ(RgbRows(d), c.expected);
        // Plain 24- and 32-bit rows stay in the file; the others are expanded as before.
        auto kept = DecodeBmp(file, bmp::TrueColourRows::FromFile);
        EXPECT_TRUE(kept.trueColour);
        // Only these layouts already hold whole blue, green and red bytes. 16-bit pixels and bit
        // fields need their channels extracted, so they come back in rgb even when FromFile is
        // asked for.
        if (c.compression == 0 && c.bits != 16) {
            EXPECT_TRUE(kept.rgb.empty());
            EXPECT_EQ(kept.pixelBytes, std::size_t(c.bits / 8));
            EXPECT_EQ(kept.stride, 8u);  // 6 or 8 bytes of pixels, padded to 4
            EXPECT_TRUE(kept.bottomUp);
            // The rows have to be a view into the caller's bytes, not a copy, and must not reach
            // past their end.
            EXPECT_GE(kept.rows.data(), file.data());
            EXPECT_LE(kept.rows.data() + kept.rows.size(), file.data() + file.size());
            EXPECT_EQ(FileRgbRows(kept), c.expected);
        } else {
            EXPECT_EQ(RgbRows(kept), c.expected);
        }
    }
}

TEST(BmpReader, MissingFillerOfTheLastRowIsAccepted) {
    Bytes file = BuildBmp(Eight(5, kFiveByTwo, 16));
    // Each row has 5 pixels and 3 filler bytes, so this removes filler and no pixel. The file is
    // stored bottom-up, so the row that loses it is the top row of the image.
    file.resize(file.size() - 3);
    EXPECT_EQ(Rows(DecodeBmp(file)), kFiveByTwo);

    // 24-bit rows, top-down, left in the file: the last row ends the file
    // and the rows handed out end with it.
    BmpSpec s;
    s.width = 1;
    s.height = -2;
    s.bitCount = 24;
    // One 24-bit pixel takes 3 bytes in a stride of 4. The first row has its filler byte and the
    // second has none, which makes 7 bytes instead of 8.
    s.pixels = {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06};
    const Bytes short24 = BuildBmp(s);
    auto d = DecodeBmp(short24, bmp::TrueColourRows::FromFile);
    EXPECT_FALSE(d.bottomUp);
    // The view must be 7 bytes long too. A length of height * stride would reach one byte past the
    // buffer.
    EXPECT_EQ(d.rows.data() + d.rows.size(), short24.data() + short24.size());
    EXPECT_EQ(FileRgbRows(d), (std::vector<std::vector<std::uint32_t>>{{0x030201}, {0x060504}}));
    EXPECT_EQ(RgbRows(DecodeBmp(short24)), FileRgbRows(d));
}

namespace {

// Overwrites four bytes, low byte first, in a copy of a finished file and leaves everything else
// as it was, so a single header field contradicts the rest. With the 40-byte header the tests use
// offset 10 for the pixel offset, 14 for the header size, 18 for the width, 22 for the height and
// 46 for the colour count. The file must hold at + 4 bytes.
Bytes WithField32(Bytes file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    return file;
}
// The length must not exceed the size of the file, since resize would otherwise append zeros
// instead of cutting.
Bytes Cut(Bytes file, std::size_t length) {
    file.resize(length);
    return file;
}
// Wraps raw RLE8 codes in a file whose table and colour count agree, so that the codes alone
// decide whether it is accepted. With the default table, 15 is the highest valid index.
Bytes Rle8(int width, int height, Bytes codes, int colours = 16) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.compression = 1;
    s.colours = Greys(colours);
    s.clrUsed = std::uint32_t(colours);
    s.pixels = std::move(codes);
    return BuildBmp(s);
}
Bytes Rle4(int width, int height, Bytes codes) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bitCount = 4;
    s.compression = 2;
    s.colours = Greys(16);
    s.pixels = std::move(codes);
    return BuildBmp(s);
}
// Applies the change before the file is built, whereas WithField32 patches the finished bytes. Use
// this one when a case needs several settings, or a different table or pixel block.
Bytes Plain(std::function<void(BmpSpec&)> change) {
    BmpSpec s = Eight(5, kFiveByTwo, 16);
    change(s);
    return BuildBmp(s);
}

}  // namespace

// Writers encode a row's padding as pixels: what passes the right edge is
// dropped, never wrapped; an end of line after the last row and a missing end
// of bitmap change nothing.
TEST(BmpReader, RleEdgesThatRealWritersProduce) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<Bytes> rows;  // top first
    };
    // In the first case the run of four fills the three columns and its fourth pixel is dropped;
    // the next row starts only at the end of line. Index 200 is outside the 16-colour table but
    // falls beyond the edge, so it must be dropped before it is checked against the table. Without
    // an end of bitmap the file is accepted because its last row is complete.
    const std::vector<Case> cases = {
        {"RLE8 run past the row", Rle8(3, 2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}), {{2, 2, 2}, {1, 1, 1}}},
        {"RLE8 literal past the row", Rle8(3, 1, {0, 4, 1, 2, 3, 9, 0, 1}), {{1, 2, 3}}},
        {"RLE8 past the row without end of line", Rle8(2, 2, {3, 5, 0, 0, 2, 6, 0, 1}), {{6, 6}, {5, 5}}},
        {"RLE8 end of line after the last row", Rle8(2, 1, {2, 7, 0, 0, 0, 1}), {{7, 7}}},
        {"RLE8 two ends of line after the last row", Rle8(2, 1, {2, 7, 0, 0, 0, 0}), {{7, 7}}},
        {"RLE8 no end of bitmap", Rle8(2, 2, {2, 7, 0, 0, 2, 8}), {{8, 8}, {7, 7}}},
        {"RLE8 index past the table beyond the edge is dropped", Rle8(1, 1, {0, 3, 1, 200, 200, 0, 0, 1}), {{1}}},
        {"RLE4 run past the row", Rle4(3, 1, {4, 0x12, 0, 1}), {{1, 2, 1}}},
        {"RLE4 literal past the row", Rle4(3, 1, {0, 4, 0x12, 0x34, 0, 1}), {{1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowsOf(c.file), c.rows);
    }
}

TEST(BmpReader, MalformedFilesAreRefused) {
    const Bytes good = BuildBmp(Eight(5, kFiveByTwo, 16));  // 54 + 64 + 16 bytes
    struct Case {
        const char* name;
        Bytes file;
    };
    // 60 bytes that claim 3000000 x 2000000 pixels.
    Bytes huge = Cut(WithField32(WithField32(good, 18, 3000000), 22, 2000000), 60);
    // A table of 13 holds the indices 0 to 12, so 12 is still valid and 13 is the first one to
    // refuse.
    BmpSpec thirteen = Eight(5, {{0, 12, 13, 1, 1}, {0, 0, 0, 0, 0}}, 13);
    // Several cases sit right at a limit: 257 colours where 8 bits hold 256, index 16 in a table
    // of 16. INT32_MIN has no positive counterpart in 32 bits, so it can't simply be negated like
    // other top-down heights. The run above the image differs from the accepted files with a
    // surplus end of line in that it tries to write a pixel there.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"signature", [&] { Bytes f = good; f[1] = 'A'; return f; }()},
        {"height INT32_MIN", WithField32(good, 22, 0x80000000u)},
        {"width 0", WithField32(good, 18, 0)},
        {"height 0", WithField32(good, 22, 0)},
        {"width 65536", WithField32(good, 18, 65536)},
        {"3000000 x 2000000 in 60 bytes", huge},
        {"biClrUsed 0x12345678", WithField32(good, 46, 0x12345678)},
        {"more colours than 8 bits hold", WithField32(good, 46, 257)},
        {"24 bit with a colour table past the end",
         Plain([](BmpSpec& s) { s.bitCount = 24; s.colours.clear(); s.clrUsed = 0x12345678; s.pixels.resize(32); })},
        {"index past a 13-colour table", BuildBmp(thirteen)},
        {"pixel offset past the end", WithField32(good, 10, 100000)},
        {"pixel offset inside the header", WithField32(good, 10, 20)},
        {"header size 20", WithField32(good, 14, 20)},
        {"header size past the end", Cut(WithField32(good, 14, 124), 100)},
        {"cut inside the file header", Cut(good, 10)},
        {"cut inside the info header", Cut(good, 40)},
        {"cut inside the colour table", Cut(good, 54 + 30)},
        {"cut inside the pixels", Cut(good, 54 + 64 + 7)},
        {"bit count 2", Plain([](BmpSpec& s) { s.bitCount = 2; })},
        {"JPEG compression", Plain([](BmpSpec& s) { s.compression = 4; })},
        {"RLE8 on 4 bits", Plain([](BmpSpec& s) { s.bitCount = 4; s.compression = 1; })},
        {"bit fields on 8 bits", Plain([](BmpSpec& s) { s.compression = 3; s.masks = {1, 2, 4}; })},
        {"bit fields in an OS/2 header",
         Plain([](BmpSpec& s) { s.headerSize = 64; s.bitCount = 16; s.compression = 3; s.colours.clear(); })},
        {"scattered bit-field mask",
         Plain([](BmpSpec& s) { s.bitCount = 32; s.colours.clear(); s.clrUsed = 0; s.compression = 3; s.masks = {0xF0F0, 0xFF0000, 0xFF}; s.pixels.resize(40); })},
        {"top-down RLE", [] { Bytes f = Rle8(2, 1, {2, 1, 0, 1}); return WithField32(f, 22, 0xFFFFFFFF); }()},
        {"RLE8 run on a row above the image", Rle8(4, 1, {0, 0, 1, 1, 0, 1})},
        {"RLE8 delta past the right edge", Rle8(4, 2, {0, 2, 5, 0, 0, 1})},
        {"RLE8 delta past the top", Rle8(4, 2, {0, 2, 0, 2, 0, 1})},
        {"RLE8 index past the table", Rle8(4, 1, {1, 16, 0, 1})},
        {"RLE8 run after the last row's end of line", Rle8(2, 1, {2, 1, 0, 0, 1, 1, 0, 1})},
        {"RLE8 end of data before the last row is complete", Rle8(4, 1, {3, 1})},
        {"RLE8 end of data inside the end of bitmap", Rle8(4, 1, {4, 1, 0})},
        {"RLE8 cut inside a literal", Rle8(8, 1, {0, 6, 1, 2, 3})},
        {"RLE8 cut inside a delta", Rle8(8, 2, {0, 2, 1})},
        {"RLE8 ends before the rows", Rle8(8, 2, {8, 1, 0, 0})},
        {"RLE8 65535 x 65535 from a few bytes", Rle8(65535, 65535, {0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The type matters: any other exception, such as one from a failed allocation, also fails
        // the test.
        EXPECT_THROW(DecodeBmp(c.file), BmpFormatError);
    }
}

// Every shortened form of a file is refused: the reader never takes bytes
// the file does not hold.
TEST(BmpReader, EveryTruncationIsRefused) {
    // The widths in these files leave no filler at the end of a row. Missing filler in the last
    // row is accepted, so with a width of 5 some of the cuts would decode and the test would fail.
    std::vector<Bytes> files = {BuildBmp(Eight(4, {{1, 2, 3, 4}, {5, 6, 7, 8}}, 16))};
    BmpSpec core;
    core.headerSize = 12;
    core.width = 4;
    core.height = 1;
    core.colours = Greys(256);
    core.pixels = {1, 2, 3, 4};
    files.push_back(BuildBmp(core));
    BmpSpec fields;
    fields.width = 1;
    fields.height = 1;
    fields.bitCount = 32;
    fields.compression = 3;
    fields.masks = {0xFF0000, 0xFF00, 0xFF};
    fields.pixels = {1, 2, 3, 4};
    files.push_back(BuildBmp(fields));
    // The run fills the bottom row and the literal the top row, so all pixels are complete before
    // the two bytes of the end of bitmap.
    const Bytes rle = Rle8(4, 2, {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1});
    files.push_back(rle);
    for (const Bytes& file : files) {
        // The full file has to decode first; otherwise the refusals below could come from a
        // mistake in the file instead of the cut.
        ASSERT_NO_THROW(DecodeBmp(file));
        for (std::size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(n);
            // The RLE file is recognised by its address as the last element, so it must be pushed
            // last and the loop must go by reference. Losing both bytes of the end of bitmap is
            // allowed, but losing only the second leaves half a code and is refused.
            if (&file == &files.back() && n == file.size() - 2) continue;  // only the end of bitmap missing
            const Bytes cut = Cut(file, n);
            EXPECT_THROW(DecodeBmp(cut), BmpFormatError);
        }
    }
}

// Rows a reader reads itself, in pieces: where they lie, and the files left to
// the whole decoder.
TEST(BmpReader, RowsInFileOfUncompressedFiles) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint32_t compression;
        bool found;
    };
    // Rows count as found only if they can be used as they lie in the file: one index byte per
    // pixel, or plain 3- or 4-byte colours. The other layouts must be unpacked, extracted or
    // decompressed first.
    const Case cases[] = {{"8 bit", 8, 0, true},  {"24 bit", 24, 0, true}, {"32 bit", 32, 0, true},
                          {"16 bit", 16, 0, false}, {"4 bit", 4, 0, false},  {"32 bit fields", 32, 3, false},
                          {"RLE8", 8, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec s;
        s.width = 3;
        s.height = -2;
        s.bitCount = c.bits;
        s.compression = c.compression;
        if (c.bits <= 8) s.colours = Greys(1 << c.bits);
        if (c.compression == 3) s.masks = {0xFF0000, 0xFF00, 0xFF};
        // Rounds the row's bits up to whole 4-byte units. For three pixels of 24 bits that is (72
        // + 31) / 32 * 4 = 12, and for 8 bits (24 + 31) / 32 * 4 = 4.
        const std::size_t stride = (3 * std::size_t(c.bits) + 31) / 32 * 4;
        s.pixels.assign(c.compression == 1 ? 2 : 2 * stride, 0);
        if (c.compression == 1) s.pixels = {0, 1};
        const Bytes file = BuildBmp(s);
        const auto found = bmp::FindRowsInFile(file, file.size());
        ASSERT_EQ(found.has_value(), c.found);
        if (!found) continue;
        const auto whole = DecodeBmp(file, bmp::TrueColourRows::FromFile);
        EXPECT_EQ(found->image.width, 3);
        EXPECT_EQ(found->image.height, 2);
        EXPECT_EQ(found->image.trueColour, c.bits > 8);
        EXPECT_EQ(found->image.colours, whole.colours);
        EXPECT_EQ(found->image.stride, stride);
        EXPECT_FALSE(found->image.bottomUp);
        EXPECT_EQ(found->image.pixelBytes, std::size_t(c.bits / 8));
        // The pixels are the last thing in the file, so their start can be counted back from its
        // end.
        EXPECT_EQ(found->pixelOffset, file.size() - 2 * stride);
        EXPECT_EQ(found->rowBytes, 3u * (c.bits / 8));
        // Its rows must all be in the file; a header cut off from the head is left to the decoder.
        EXPECT_FALSE(bmp::FindRowsInFile(file, file.size() - stride - 1));
        // Takes away exactly the last row's filler, 1 byte at 8 bits, 3 at 24 and none at 32, and
        // the rows still count as complete.
        EXPECT_TRUE(bmp::FindRowsInFile(file, file.size() - (stride - 3 * (c.bits / 8))));
        // The first 40 bytes stop inside the headers, which take 14 + 40 = 54, even though the
        // stated file size is right.
        EXPECT_FALSE(bmp::FindRowsInFile(std::span(file).first(40), file.size()));
    }
    // Bytes that aren't a bitmap give an empty result here, not the exception DecodeBmp throws.
    EXPECT_FALSE(bmp::FindRowsInFile(Bytes{0x89, 'P', 'N', 'G'}, 4));
}

TEST(BmpReader, IndicesInTable) {
    const Bytes rows = {0, 4, 1, 9, 2, 3, 3, 0};  // two rows of 3, stride 4: the 9 is filler
    // The highest index within the width is 4, so a table of 5 is just large enough. Checking the
    // filler as well would find the 9 and fail.
    EXPECT_TRUE(bmp::IndicesInTable(rows.data(), 4, 3, 2, 5));
    // A table of 4 ends at index 3, so the 4 in the first row is outside it.
    EXPECT_FALSE(bmp::IndicesInTable(rows.data(), 4, 3, 2, 4));
    // A byte can't exceed 255, so a table of 256 accepts any row.
    EXPECT_TRUE(bmp::IndicesInTable(rows.data(), 4, 3, 2, 256));
}
