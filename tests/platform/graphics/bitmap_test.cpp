/*
 * Checks how bitmaps are created, how their raw bytes go in and out, and how device-independent
 * pixels become 8-bit palette indices. The first group works on bitmap handles directly. The
 * DibMapping group adds a memory context: a test usually selects a palette through Use, builds a
 * description and rows in a Dib, converts them with Create and reads single indices back with
 * Pixel8. Bitmaps and palettes a test makes itself must be deleted before it ends, because the
 * base fixture compares the counts of live objects.
 */
#include "tests/platform/graphics/graphics_fixture.h"

#include <atomic>
#include <cstring>

#include "platform/graphics/DibBands.h"

namespace zebtest {
namespace {

using Bitmaps = GraphicsTest;

// A row takes the bytes its pixels need, rounded up to an even number. A width of 17 at 1 bit
// needs 3 bytes and gets 4; a width of 5 at 8 bits needs 5 and gets 6.
TEST_F(Bitmaps, RowsArePaddedToEvenLength) {
    struct Case { int width; int bpp; LONG widthBytes; };
    const Case cases[] = {
        {1, 8, 2},  {2, 8, 2},  {3, 8, 4},  {4, 8, 4},   {5, 8, 6},
        {1, 1, 2},  {16, 1, 2}, {17, 1, 4}, {5, 1, 2},
        {1, 32, 4}, {3, 32, 12}, {5, 32, 20},
    };
    for (const Case& c : cases) {
        HBITMAP b = CreateBitmap(c.width, 3, 1, c.bpp, nullptr);
        BITMAP bm;
        ASSERT_EQ(GetObject(b, sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(bm.bmBitsPixel, c.bpp);
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.width << "x" << c.bpp;
        // A count of 0 with no buffer asks for the size of all the rows, filler included, and
        // copies nothing.
        EXPECT_EQ(GetBitmapBits(b, 0, nullptr), 3 * c.widthBytes);
        DeleteObject(b);
    }
}

TEST_F(Bitmaps, BitsRoundTripAndByteCountIsHonoured) {
    for (int width = 1; width <= 5; ++width) {
        // Rounds up to the even row length: widths 3 and 4 both give 4.
        LONG stride = (width + 1) & ~1;
        std::vector<BYTE> bits(stride * 2);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i + 1);
        HBITMAP b = CreateBitmap(width, 2, 1, 8, bits.data());
        // The buffer is 4 bytes larger than the bitmap and its full size is passed as the count,
        // so the return value must be the smaller, real size and the bytes past it must keep their
        // 0xEE.
        std::vector<BYTE> out(bits.size() + 4, 0xEE);
        EXPECT_EQ(GetBitmapBits(b, LONG(out.size()), out.data()), LONG(bits.size()));
        // The pixels come back; a row's filler is not kept and comes back as 0.
        std::vector<BYTE> expected = bits;
        // For width 3 the stride is 4, so the bytes at 3 and 7 are filler and are expected as 0
        // although other values were passed in.
        if (stride != width)
            for (LONG y = 0; y < 2; ++y) expected[std::size_t(y * stride + width)] = 0;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << width;
        EXPECT_EQ(out[bits.size()], 0xEE);

        std::vector<BYTE> shortBuffer(3, 0xEE);
        // The count may stop in the middle of a row; one byte is copied and its neighbour is left
        // alone.
        EXPECT_EQ(GetBitmapBits(b, 1, shortBuffer.data()), 1);
        EXPECT_EQ(shortBuffer[0], 1);
        EXPECT_EQ(shortBuffer[1], 0xEE);

        BYTE two[2] = {0x55, 0x66};
        EXPECT_EQ(SetBitmapBits(b, 2, two), 2);
        EXPECT_EQ(GetBitmapBits(b, LONG(out.size()), out.data()), LONG(bits.size()));
        EXPECT_EQ(out[0], 0x55);
        EXPECT_EQ(out[1], width > 1 ? 0x66 : 0);  // a row of one pixel: 0x66 fell on its filler
        // Byte 2 starts the second row for widths 1 and 2 and belongs to the first row for wider
        // ones. Either way it lies past the two bytes set and must be unchanged.
        EXPECT_EQ(out[2], bits[2]);
        DeleteObject(b);
    }
}

TEST_F(Bitmaps, NewBitmapsWithoutBitsAreZero) {
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 7, 3);
    BITMAP bm;
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 8);
    // A row of 7 pixels takes 8 bytes, so this holds all three rows. Filling it with 0xEE first
    // shows that the zeros really were copied.
    std::vector<BYTE> out(8 * 3, 0xEE);
    GetBitmapBits(b, LONG(out.size()), out.data());
    for (BYTE v : out) EXPECT_EQ(v, 0);
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
}

TEST_F(Bitmaps, CompatibleWithTrueColourContextIsTrueColour) {
    Surface s = MakeSurface(4, 4, 32);
    HBITMAP b = CreateCompatibleBitmap(s.dc, 2, 2);
    BITMAP bm;
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(b);
    s.Release();
    HDC memory = CreateCompatibleDC(HDC());  // a fresh one holds a monochrome bitmap
    // The depth follows a true-colour context, but a fresh context does not lead to a monochrome
    // bitmap: the result has 8 bits.
    b = CreateCompatibleBitmap(memory, 2, 2);
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 8);
    DeleteObject(b);
    DeleteDC(memory);
}

TEST_F(Bitmaps, AbsurdSizesAreRefused) {
    struct Case { int width, height; UINT planes, bpp; };
    // The limits hold for each side and for the whole. A side of 65535 is allowed and 65536 is
    // not, yet 65535 by 65535 at 32 bits passes both side checks and is still refused: it would
    // need over 17 thousand million bytes. Depth 24 and two planes are refused at any size, here
    // at a harmless 2 by 2.
    const Case cases[] = {{0, 1, 1, 8},     {1, 0, 1, 8},         {-1, 5, 1, 8},    {65536, 1, 1, 8},
                          {1, 65536, 1, 8}, {65535, 65535, 1, 32}, {2, 2, 1, 24},   {2, 2, 2, 8}};
    for (const Case& c : cases) EXPECT_FALSE(CreateBitmap(c.width, c.height, c.planes, c.bpp, nullptr))
        << c.width << "x" << c.height << " " << c.bpp;
    HBITMAP wide = CreateBitmap(65535, 1, 1, 8, nullptr);
    EXPECT_TRUE(wide);
    DeleteObject(wide);
}

TEST_F(Bitmaps, CreateIndirectCopiesRowsOfTheGivenLength) {
    // The fourth byte of each row is filler. If bmWidthBytes were ignored and rows taken as 3
    // bytes long, pixel (0,1) would read 9 instead of 4.
    BYTE rows[2][4] = {{1, 2, 3, 9}, {4, 5, 6, 9}};
    BITMAP bm;
    bm.bmWidth = 3;
    bm.bmHeight = 2;
    bm.bmWidthBytes = 4;
    bm.bmBitsPixel = 8;
    bm.bmBits = rows;
    HBITMAP b = CreateBitmapIndirect(&bm);
    ASSERT_TRUE(b);
    EXPECT_EQ(Pixel8(b, 2, 0), 3);
    EXPECT_EQ(Pixel8(b, 0, 1), 4);
    DeleteObject(b);
    bm.bmWidthBytes = 2;  // too short for a row of 3 pixels
    EXPECT_FALSE(CreateBitmapIndirect(&bm));
    // With no source rows the row length does not matter, so the value of 2 refused above is now
    // accepted.
    bm.bmBits = nullptr;
    b = CreateBitmapIndirect(&bm);
    EXPECT_TRUE(b);
    DeleteObject(b);
}

// ---------------------------------------------------------------------------
// Conversion of device-independent pixels

struct Dib {
    BITMAPINFO info;
    std::vector<BYTE> rows;
    Dib(int width, int height, int bpp) {
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = WORD(bpp);
        // A negative height means that the rows are stored top row first; only its size counts for
        // the amount of storage.
        int h = height < 0 ? -height : height;
        // Source rows are padded to 4 bytes, unlike the 2 bytes of the stored bitmap: 3 pixels at
        // 24 bits take 9 bytes, padded to 12.
        rows.assign(std::size_t((width * bpp / 8 + 3) & ~3) * h, 0);
    }
    HBITMAP Create(HDC dc) const {
        return CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
    }
};

// The caller owns the palette returned. One passed to DibMapping::Use is deleted by that fixture;
// any other must be deleted by the test.
HPALETTE PaletteOf(std::initializer_list<PALETTEENTRY> entries) {
    LOGPALETTE lp;
    lp.palNumEntries = WORD(entries.size());
    std::copy(entries.begin(), entries.end(), lp.palPalEntry);
    return CreatePalette(&lp);
}

// Adds a memory context and an optional palette to the base fixture. Both are made after the base
// has taken its counts and so must be gone before the base checks them.
class DibMapping : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        m_dc = CreateCompatibleDC(HDC());
    }
    // Takes over the palette, which TearDown deletes. Call it at most once in a test: a second
    // call would overwrite the only record of the first palette, which would then be counted as
    // leaked.
    void Use(HPALETTE palette) {
        m_palette = palette;
        m_previous = SelectPalette(m_dc, palette, FALSE);
        RealizePalette(m_dc);
    }
    void TearDown() override {
        if (m_palette) {
            // The earlier palette goes back first, so that the one being deleted is no longer
            // selected in the context.
            SelectPalette(m_dc, m_previous, FALSE);
            DeleteObject(m_palette);
        }
        DeleteDC(m_dc);
        GraphicsTest::TearDown();
    }
    HDC m_dc;
    HPALETTE m_palette, m_previous;
};

TEST_F(DibMapping, OwnIndexIsKeptWhereThePaletteRepeatsAColour) {
    // Entries 1, 3 and 4 are all the same red. A plain search for the first match would turn 3 and
    // 4 into 1, so the pixel's own index has to be tried before searching.
    Use(PaletteOf({{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}}));
    Dib dib(5, -1, 8);
    const PALETTEENTRY colours[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}};
    for (int k = 0; k < 5; ++k) {
        // The colour table lists blue, green, red while palette entries list red, green, blue, so
        // the order is turned round here. The same holds for the literal colours in the later
        // tests.
        dib.info.bmiColors[k] = {colours[k].peBlue, colours[k].peGreen, colours[k].peRed, 0};
        dib.rows[k] = BYTE(k);
    }
    HBITMAP b = dib.Create(m_dc);
    ASSERT_TRUE(b);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Pixel8(b, k, 0), k);
    DeleteObject(b);
}

TEST_F(DibMapping, NearestColourOfTheSelectedPalette) {
    Use(PaletteOf({{100, 100, 100, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}}));
    // The index is both the pixel value and the slot in the colour table that gets the colour. The
    // cases share one table, so no two of them may use the same index.
    struct Case { BYTE index; RGBQUAD colour; BYTE expected; };
    const Case cases[] = {
        {0, {0, 5, 5, 0}, 1},      // as near to 1 as to 2: the lower
        {5, {0, 10, 0, 0}, 2},     // exact, at another index
        {200, {0, 0, 10, 0}, 1},   // own index beyond the palette
        {1, {0, 10, 0, 0}, 2},     // own index holds another colour
        {9, {90, 90, 90, 0}, 0},
    };
    // One row with one pixel for each case, so pixel i answers for case i. In the first case the
    // colour is red 5, green 5, which differs from entry 1 (red 10) and entry 2 (green 10) by 5 in
    // each of the two channels; the tie goes to the lower index.
    Dib dib(std::size(cases), -1, 8);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        dib.info.bmiColors[cases[i].index] = cases[i].colour;
        dib.rows[i] = cases[i].index;
    }
    HBITMAP b = dib.Create(m_dc);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Pixel8(b, int(i), 0), cases[i].expected) << i;
    DeleteObject(b);
}

TEST_F(DibMapping, DefaultPaletteWhenNoneIsSelected) {
    struct Case { BYTE index; RGBQUAD colour; BYTE expected; };
    const Case cases[] = {
        {0, {0, 0, 255, 0}, 249},      // red
        {1, {128, 0, 0, 0}, 4},        // dark blue
        {2, {250, 250, 250, 0}, 255},  // near white
        {7, {192, 192, 192, 0}, 7},    // own slot, exact
        {100, {192, 192, 192, 0}, 7},  // same colour elsewhere
        {3, {0, 0, 0, 0}, 0},
    };
    Dib dib(std::size(cases), -1, 8);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        dib.info.bmiColors[cases[i].index] = cases[i].colour;
        dib.rows[i] = cases[i].index;
    }
    // A context without a chosen palette and no context at all must both fall back to the same
    // default colours.
    for (HDC dc : {m_dc, HDC()}) {
        HBITMAP b = dib.Create(dc);
        for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Pixel8(b, int(i), 0), cases[i].expected) << i;
        DeleteObject(b);
    }
}

TEST_F(DibMapping, RowOrderAndPadding) {
    Use(CreateHalftonePalette(HDC()));
    // A colour table equal to the palette keeps every index.
    Dib bottomUp(3, 2, 8);  // rows of 4 bytes, last row first
    PALETTEENTRY entries[256];
    GetPaletteEntries(m_palette, 0, 256, entries);
    for (int k = 0; k < 256; ++k) bottomUp.info.bmiColors[k] = {entries[k].peBlue, entries[k].peGreen, entries[k].peRed, 0};
    // A positive height stores the bottom row first, so 4, 5, 6 must come out as the second row.
    // Each row has one filler byte, since 3 pixels are padded to 4 bytes.
    const BYTE rows[8] = {4, 5, 6, 0, 1, 2, 3, 0};
    std::memcpy(bottomUp.rows.data(), rows, 8);
    HBITMAP b = bottomUp.Create(m_dc);
    BYTE out[8];
    ASSERT_EQ(GetBitmapBits(b, sizeof out, out), 8);
    const BYTE expected[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);
    DeleteObject(b);
}

TEST_F(DibMapping, TrueColourPixels) {
    Use(PaletteOf({{0, 0, 0, 0}, {255, 255, 255, 0}, {200, 0, 0, 0}}));
    // Two rows bottom-up, 32 bits (the fourth byte ignored) and 24 bits (rows padded to 4 bytes).
    const BYTE bgrx[2][16] = {{0, 0, 190, 99, 250, 250, 250, 99, 10, 10, 10, 99},
                              {10, 10, 10, 0, 0, 0, 190, 0, 0, 0, 0, 0}};
    // Both depths are fed the same colours: at 24 bits only the first three bytes of each group of
    // four are copied, which drops the 99. The stride is 12 either way, from 3 * 4 at 32 bits and
    // from 9 padded up at 24.
    for (const int depth : {32, 24}) {
        Dib dib(3, 2, depth);
        const std::size_t bytes = std::size_t(depth / 8), stride = dib.rows.size() / 2;
        for (std::size_t y = 0; y < 2; ++y)
            for (std::size_t x = 0; x < 3; ++x)
                std::memcpy(&dib.rows[y * stride + x * bytes], &bgrx[y][x * 4], bytes);
        HBITMAP b = dib.Create(m_dc);
        ASSERT_TRUE(b) << depth;
        BITMAP bm;
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBitsPixel, 8);
        // The first source row is the bottom one: red 190 is nearest to entry 2, the 250s to white
        // at 1 and the 10s to black at 0, which gives 2, 1, 0. The second source row gives 0, 2, 0
        // and is on top.
        const int expected[2][3] = {{0, 2, 0}, {2, 1, 0}};  // top row first
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel8(b, x, y), expected[y][x]) << depth << " bits " << x << "," << y;
        DeleteObject(b);
    }
}

// Rows handed over a band at a time, from several threads, make the bitmap
// the whole rows make: every depth, both row orders, odd widths, large
// enough to be shared out; a source that gives up makes nothing.
TEST_F(DibMapping, BandsMakeTheBitmapOfTheWholeRows) {
    Use(CreateHalftonePalette(HDC()));
    // A fixed seed makes the same pixels on every run, so a failure can be repeated.
    std::uint32_t seed = 5;
    for (const int depth : {8, 24, 32})
        for (const int height : {-701, 613}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, height " << height);
            // At the odd width of 1411 the 8-bit and 24-bit rows need padding (1411 to 1412 and
            // 4233 to 4236 bytes), while 32-bit rows need none.
            Dib dib(1411, height, depth);
            for (int k = 0; k < 256; ++k)
                dib.info.bmiColors[k] = {BYTE(k * 7), BYTE(k * 13), BYTE(k * 29), 0};
            for (BYTE& b : dib.rows) b = BYTE((seed = seed * 1103515245u + 12345u) >> 16);
            const std::size_t stride = dib.rows.size() / std::size_t(std::abs(height));
            std::atomic<int> calls{0};
            // A band is asked for by its first row and row count, in the order the source stores
            // them. The destination points at the start of the band, not of the whole image, so
            // only the source is offset by first.
            auto fill = [&](std::size_t first, std::size_t count, BYTE* rows) {
                ++calls;
                std::memcpy(rows, dib.rows.data() + first * stride, count * stride);
                return true;
            };
            HBITMAP whole = dib.Create(m_dc);
            HBITMAP banded = CreateDIBitmapFromBands(m_dc, &dib.info.bmiHeader, &dib.info, fill);
            ASSERT_TRUE(whole && banded);
            // With a single call there would be no bands, and the comparison below would say
            // nothing about joining them.
            EXPECT_GT(calls.load(), 1);
            // The result has 8 bits a pixel, so the source size is enough at every depth. Bytes
            // past the n copied stay zero in both buffers, so comparing them whole is sound.
            std::vector<BYTE> a(dib.rows.size()), b(dib.rows.size());
            const LONG n = GetBitmapBits(whole, LONG(a.size()), a.data());
            ASSERT_EQ(GetBitmapBits(banded, LONG(b.size()), b.data()), n);
            EXPECT_TRUE(a == b);
            DeleteObject(whole);
            DeleteObject(banded);

            std::atomic<int> left{2};  // the second band fails
            // The first call lowers the count to 1 and fills its band; the second reaches 0 and
            // fails, as do later ones. The conversion must then return no bitmap, and the
            // fixture's count shows whether a half-made one was left behind.
            auto failing = [&](std::size_t first, std::size_t count, BYTE* rows) { return --left > 0 && fill(first, count, rows); };
            EXPECT_FALSE(CreateDIBitmapFromBands(m_dc, &dib.info.bmiHeader, &dib.info, failing));
        }
}

TEST_F(DibMapping, SameColourTableAgainstAnotherPalette) {
    Dib dib(2, -1, 8);
    dib.info.bmiColors[0] = {0, 0, 250, 0};   // near red
    dib.info.bmiColors[1] = {250, 0, 0, 0};   // near blue
    dib.rows[0] = 0;
    dib.rows[1] = 1;
    HPALETTE redFirst = PaletteOf({{255, 0, 0, 0}, {0, 0, 255, 0}});
    HPALETTE blueFirst = PaletteOf({{0, 0, 255, 0}, {255, 0, 0, 0}});
    // The same colour table is converted against palettes in opposite order, then against the
    // first again. A mapping remembered by colour table alone would give the previous palette's
    // indices here.
    for (HPALETTE p : {redFirst, blueFirst, redFirst}) {
        HPALETTE old = SelectPalette(m_dc, p, FALSE);
        HBITMAP b = dib.Create(m_dc);
        EXPECT_EQ(Pixel8(b, 0, 0), p == redFirst ? 0 : 1);
        EXPECT_EQ(Pixel8(b, 1, 0), p == redFirst ? 1 : 0);
        DeleteObject(b);
        // Deselects the palette before the next pass and before the deletions after the loop.
        SelectPalette(m_dc, old, FALSE);
    }
    DeleteObject(redFirst);
    DeleteObject(blueFirst);
}

TEST_F(DibMapping, InvalidDescriptionsAreRefused) {
    Dib good(2, 2, 8);
    struct Case { const char* what; void (*spoil)(BITMAPINFOHEADER&); };
    // Each entry spoils one header field. INT32_MIN is included because it has no positive
    // counterpart in 32 bits, so code that simply negates a top-down height would overflow.
    const Case cases[] = {
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -2; }},
        {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"too wide", [](BITMAPINFOHEADER& h) { h.biWidth = 65536; }},
        {"most negative height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
        {"4 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 4; }},
        {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one spoiled field does not carry over and hide
        // whether the next is refused for its own sake.
        BITMAPINFO info = good.info;
        c.spoil(info.bmiHeader);
        EXPECT_FALSE(CreateDIBitmap(m_dc, &info.bmiHeader, CBM_INIT, good.rows.data(), &info, DIB_RGB_COLORS))
            << c.what;
    }
    const auto& h = good.info.bmiHeader;
    EXPECT_FALSE(CreateDIBitmap(m_dc, nullptr, CBM_INIT, good.rows.data(), &good.info, DIB_RGB_COLORS));
    EXPECT_FALSE(CreateDIBitmap(m_dc, &h, CBM_INIT, nullptr, &good.info, DIB_RGB_COLORS));
    EXPECT_FALSE(CreateDIBitmap(m_dc, &h, CBM_INIT, good.rows.data(), nullptr, DIB_RGB_COLORS));
    EXPECT_FALSE(CreateDIBitmap(m_dc, &h, CBM_INIT, good.rows.data(), &good.info, 1));
    // The unspoiled description is accepted, which shows that the refusals above came from the
    // single thing changed in each call.
    HBITMAP b = good.Create(m_dc);
    EXPECT_TRUE(b);
    DeleteObject(b);
}

}  // namespace
}  // namespace zebtest
