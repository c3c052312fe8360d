/*
 * Checks BitBlt, FillSolidRect and the clip and origin calls by reading pixels back from small
 * memory surfaces. An 8-bit pixel is an index into the display table, so many expected colours are
 * looked up through TableRgb instead of being written out. Tests draw from a source with known
 * pixel values and work out for a destination pixel which source pixel it must show. Surfaces are
 * released by hand at the end of a test or loop pass.
 */
#include "tests/graphics/GraphicsFixture.h"

namespace gdi::test {
namespace {

class Blits : public GraphicsTest {
protected:
    // Pixel (x, y) gets the value 16 + y * w + x, so in these small sizes no two pixels are alike
    // and a misplaced one is noticed. Rows are padded to an even number of bytes, as bitmap bits
    // require: a width of 3 takes 4 bytes a row.
    static std::vector<BYTE> Indices(int w, int h) {
        LONG stride = (w + 1) & ~1;
        std::vector<BYTE> bits(stride * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bits[y * stride + x] = BYTE(16 + y * w + x);
        return bits;
    }
    // Lowest slot of the display table holding rgb.
    static int FirstSlot(DWORD rgb) {
        // The table may hold a colour more than once, and the conversions are expected to pick the
        // lowest such slot.
        for (int i = 0; i < 256; ++i)
            if (TableRgb(i) == rgb) return i;
        return -1;
    }
};

TEST_F(Blits, EightBitOntoTrueColourUsesTheTableAtBlitTime) {
    auto bits = Indices(4, 3);
    Surface src = MakeSurface(4, 3, 8, bits.data());
    Surface dst = MakeSurface(6, 5, 32);
    ASSERT_TRUE(BitBlt(dst.dc, 1, 2, 4, 3, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(dst.bitmap, 1 + x, 2 + y), TableRgb(16 + y * 4 + x));
    EXPECT_EQ(Pixel32(dst.bitmap, 0, 0), 0u);
    // Pixel32 gives 0xRRGGBB while a COLORREF keeps red in the low byte, hence the shifts that
    // swap red and blue.
    EXPECT_EQ(GetPixel(dst.dc, 1, 2), RGB(BYTE(TableRgb(16) >> 16), BYTE(TableRgb(16) >> 8), BYTE(TableRgb(16))));

    // Realising another palette changes what the same pixels show.
    LOGPALETTE lp;
    lp.palNumEntries = 256;
    // Entry i has red i, green 1 and blue 2. The source's first pixel holds 16, or 0x10, so it
    // must turn into 0x100102 although its bits are not touched.
    for (int i = 0; i < 256; ++i) lp.palPalEntry[i] = {BYTE(i), 1, 2, 0};
    HPALETTE p = CreatePalette(&lp);
    HPALETTE old = SelectPalette(src.dc, p, FALSE);
    RealizePalette(src.dc);
    BitBlt(dst.dc, 1, 2, 4, 3, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(Pixel32(dst.bitmap, 1, 2), 0x100102u);
    // The old palette goes back first, so that p is no longer selected when it is deleted.
    SelectPalette(src.dc, old, FALSE);
    DeleteObject(p);
    src.Release();
    dst.Release();
}

TEST_F(Blits, InvertOnWhiteShowsInvertedColours) {
    auto bits = Indices(2, 2);
    Surface src = MakeSurface(2, 2, 8, bits.data());
    Surface dst = MakeSurface(2, 2, 32);
    RECT all{0, 0, 2, 2};
    FillSolidRect(dst.dc, &all, COLOR_WINDOW_RGB);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, SRCINVERT));
    // White XOR a colour is its complement; the mask clears the unused top byte that ~ sets.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel32(dst.bitmap, i % 2, i / 2), ~TableRgb(16 + i) & 0xFFFFFF);
    // A second inversion restores the background.
    BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, SRCINVERT);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel32(dst.bitmap, i % 2, i / 2), 0xFFFFFFu);
    src.Release();
    dst.Release();
}

TEST_F(Blits, SameDepthMovesValuesUnchanged) {
    for (int bpp : {1, 8, 32}) {
        // 128 bytes is the size of 8 x 4 pixels at 32 bits, the largest case. The lower depths use
        // the front of the buffer.
        std::vector<BYTE> bits(128);
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 37 + 5);
        if (bpp == 32)  // colours of the table: true colours are shown as their nearest
            for (std::size_t i = 0; i < bits.size(); i += 4) {
                const DWORD c = TableRgb(int(i * 5 % 256));
                bits[i] = BYTE(c), bits[i + 1] = BYTE(c >> 8), bits[i + 2] = BYTE(c >> 16), bits[i + 3] = 0;
            }
        Surface src = MakeSurface(8, 4, bpp, bits.data());
        Surface dst = MakeSurface(8, 4, bpp);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, SRCCOPY));
        // Both start zeroed, so at lower depths the bytes beyond the bitmap compare equal.
        std::vector<BYTE> a(128), b(128);
        LONG n = GetBitmapBits(src.bitmap, 128, a.data());
        GetBitmapBits(dst.bitmap, 128, b.data());
        // A 1-bit row of 8 pixels fills one byte and is padded to two, so the pixels are at a[0],
        // a[2], a[4] and a[6].
        if (bpp == 1)  // only the pixels count, not the row filler
            for (int y = 0; y < 4; ++y) EXPECT_EQ(a[y * 2], b[y * 2]) << bpp;
        else
            EXPECT_EQ(a, b) << bpp;
        BitBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, SRCINVERT);  // x ^ x
        GetBitmapBits(dst.bitmap, n, b.data());
        // n / 4 is the row size in bytes: 2, 8 or 32. The first byte of every row is looked at.
        for (int y = 0; y < 4; ++y) EXPECT_EQ(b[y * (n / 4)], 0) << bpp;
        src.Release();
        dst.Release();
    }
}

TEST_F(Blits, ConversionsBetweenDepths) {
    // Source pixels: black, white, red, dark grey (as 32-bit), same as 8-bit slots and as 1-bit 0/1.
    const DWORD colours[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x343434};
    std::vector<BYTE> true32(16);
    for (int i = 0; i < 4; ++i) {
        true32[i * 4] = BYTE(colours[i]);
        true32[i * 4 + 1] = BYTE(colours[i] >> 8);
        true32[i * 4 + 2] = BYTE(colours[i] >> 16);
    }
    const BYTE index8[4] = {0, 255, 249, 248};  // black, white, red, grey 128
    // The leftmost pixel is the highest bit, so 0x50 reads 0, 1, 0, 1. The second byte pads the
    // row to an even size.
    const BYTE mono[2] = {0x50, 0};              // 0 1 0 1
    struct Case { int from, to; std::vector<DWORD> expected; };
    auto slot = [](DWORD rgb) { return DWORD(FirstSlot(rgb)); };
    // The value DWORD(-2) marks a pixel that is checked by its colour and not by its slot; no slot
    // number can equal it. Going to 1 bit, red becomes black because it differs from black in one
    // channel but from white in two. Grey 128 becomes white, being 127 away from white and 128
    // from black.
    const Case cases[] = {
        {8, 32, {0x000000, 0xFFFFFF, 0xFF0000, 0x808080}},
        {1, 32, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}},
        {32, 8, {slot(0), slot(0xFFFFFF), slot(0xFF0000), DWORD(-2)}},
        {1, 8, {slot(0), slot(0xFFFFFF), slot(0), slot(0xFFFFFF)}},
        {32, 1, {0, 1, 0, 0}},
        {8, 1, {0, 1, 0, 1}},  // grey 128 is nearer to white
    };
    for (const Case& c : cases) {
        const void* bits = c.from == 32 ? (const void*)true32.data() : c.from == 8 ? (const void*)index8 : mono;
        Surface src = MakeSurface(4, 1, c.from, bits);
        Surface dst = MakeSurface(4, 1, c.to);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
        for (int x = 0; x < 4; ++x) {
            // Brings every depth to one number: a colour for 32 bits, a slot for 8 bits, and 0 or
            // 1 for a single bit.
            DWORD v = c.to == 32 ? Pixel32(dst.bitmap, x, 0)
                    : c.to == 8  ? Pixel8(dst.bitmap, x, 0)
                                 : (BitmapData(dst.bitmap)[0] >> (7 - x)) & 1;
            if (c.expected[x] == DWORD(-2)) {
                // 0x343434 is not in the table; 0x333333 of the cube is nearest.
                EXPECT_EQ(TableRgb(int(v)), 0x333333u) << c.from << "->" << c.to;
            } else {
                EXPECT_EQ(v, c.expected[x]) << c.from << "->" << c.to << " pixel " << x;
            }
        }
        src.Release();
        dst.Release();
    }
}

TEST_F(Blits, ClippedToBothSurfaces) {
    struct Case { int x, y, w, h, xs, ys; int firstX, firstY, count; };
    // Destination 4x4 (32-bit), source 3x3 (8-bit); count = destination pixels written.
    const Case cases[] = {
        {0, 0, 3, 3, 0, 0, 0, 0, 9},
        {2, 2, 3, 3, 0, 0, 2, 2, 4},   // runs over the destination's edge
        {-1, -1, 3, 3, 0, 0, 0, 0, 4}, // starts before it
        {0, 0, 3, 3, 1, 1, 0, 0, 4},   // source runs out
        {0, 0, 3, 3, -2, 0, 2, 0, 3},  // source starts before its surface
        {5, 0, 3, 3, 0, 0, 0, 0, 0},   // entirely outside
    };
    auto bits = Indices(3, 3);
    for (const Case& c : cases) {
        Surface src = MakeSurface(3, 3, 8, bits.data());
        Surface dst = MakeSurface(4, 4, 32);
        RECT all{0, 0, 4, 4};
        // This colour marks pixels that were not written. It reads back as 0x010203, and counting
        // works as long as none of the table colours used by the source equals it.
        FillSolidRect(dst.dc, &all, RGB(1, 2, 3));
        // Clipping is no failure: even the blit that lies entirely outside returns TRUE.
        EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
        int written = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                DWORD v = Pixel32(dst.bitmap, x, y);
                if (v == 0x010203) continue;
                ++written;
                int sx = x - c.x + c.xs, sy = y - c.y + c.ys;  // where it must come from
                ASSERT_TRUE(sx >= 0 && sx < 3 && sy >= 0 && sy < 3) << x << "," << y;
                EXPECT_EQ(v, TableRgb(16 + sy * 3 + sx));
            }
        EXPECT_EQ(written, c.count) << c.x << "," << c.y << " from " << c.xs << "," << c.ys;
        if (c.count) {
            EXPECT_NE(Pixel32(dst.bitmap, c.firstX, c.firstY), 0x010203u);
        }
        src.Release();
        dst.Release();
    }
}

TEST_F(Blits, ClipBoxAndViewportOriginInLogicalCoordinates) {
    auto bits = Indices(3, 3);
    Surface src = MakeSurface(3, 3, 8, bits.data());
    Surface dst = MakeSurface(10, 10, 32);
    // A view scrolled by (5, 2).
    POINT previous{9, 9};
    // With the origin at (-5, -2), a logical point is the device point plus (5, 2). The 10 x 10
    // surface therefore spans 5 to 15 and 2 to 12 in logical units.
    ASSERT_TRUE(SetViewportOrgEx(dst.dc, -5, -2, &previous));
    EXPECT_EQ(previous.x, 0);
    RECT box;
    EXPECT_EQ(GetClipBox(dst.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 12);
    POINT p{0, 0};
    DPtoLP(dst.dc, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 2);
    LPtoDP(dst.dc, &p, 1);
    EXPECT_EQ(p.x, 0);

    EXPECT_EQ(IntersectClipRect(dst.dc, 6, 0, 100, 100), SIMPLEREGION);  // logical x 6 = device 1
    ASSERT_TRUE(BitBlt(dst.dc, 5, 3, 3, 3, src.dc, 0, 0, SRCCOPY));      // device (0, 1)
    EXPECT_EQ(Pixel32(dst.bitmap, 0, 1), 0u);                             // clipped away
    // Device (1, 1) is logical (6, 3), one to the right of the blit's corner (5, 3), so it shows
    // source pixel (1, 0), index 17.
    EXPECT_EQ(Pixel32(dst.bitmap, 1, 1), TableRgb(17));
    EXPECT_EQ(Pixel32(dst.bitmap, 2, 3), TableRgb(16 + 2 * 3 + 2));
    EXPECT_EQ(GetPixel(dst.dc, 6, 3), GetPixel(src.dc, 1, 0));
    EXPECT_EQ(GetPixel(dst.dc, 5, 3), CLR_INVALID);  // outside the clip
    EXPECT_EQ(GetPixel(dst.dc, 100, 3), CLR_INVALID);

    // An origin on the source moves what is read.
    SetViewportOrgEx(src.dc, 1, 0, nullptr);
    RECT all{0, 0, 100, 100};
    FillSolidRect(dst.dc, &all, RGB(0, 0, 0));
    // Logical -1 on the source is now device 0, so its first pixel is read. Logical (6, 2) on the
    // destination is device (1, 0), just inside the clip.
    BitBlt(dst.dc, 6, 2, 1, 1, src.dc, -1, 0, SRCCOPY);
    EXPECT_EQ(Pixel32(dst.bitmap, 1, 0), TableRgb(16));

    // In device units this rectangle lies at -5 to -4, off the surface, so nothing is left of the
    // clip. Selecting a null region afterwards lifts the clip again.
    EXPECT_EQ(IntersectClipRect(dst.dc, 0, 0, 1, 1), NULLREGION);
    EXPECT_EQ(GetClipBox(dst.dc, &box), NULLREGION);
    EXPECT_EQ(SelectClipRgn(dst.dc, nullptr), SIMPLEREGION);
    src.Release();
    dst.Release();
}

TEST_F(Blits, OverlappingBlitWithinOneBitmap) {
    const BYTE row[6] = {1, 2, 3, 4, 5, 0};
    Surface s = MakeSurface(5, 1, 8, row);
    ASSERT_TRUE(BitBlt(s.dc, 1, 0, 4, 1, s.dc, 0, 0, SRCCOPY));
    // Copying from left to right in place would read pixels already overwritten and fill the row
    // with 1.
    const BYTE expected[5] = {1, 1, 2, 3, 4};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel8(s.bitmap, x, 0), expected[x]);
    s.Release();
}

TEST_F(Blits, RefusedAndDiscardedOperations) {
    Surface s = MakeSurface(2, 2, 8);
    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(BitBlt(s.dc, 0, 0, 1, 1, s.dc, 0, 0, 0x00BB0226));  // unsupported operation
    EXPECT_FALSE(BitBlt(s.dc, 0, 0, 1, 1, screen, 0, 0, SRCCOPY));   // the screen cannot be read
    EXPECT_TRUE(BitBlt(screen, 0, 0, 1, 1, s.dc, 0, 0, SRCCOPY));    // drawing on it shows nothing here
    // A negative width is refused, but an empty blit succeeds and draws nothing.
    EXPECT_FALSE(BitBlt(s.dc, 0, 0, -1, 1, s.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(s.dc, 0, 0, 0, 0, s.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(s.dc, 0, 0, 1, 1, HDC(), 0, 0, SRCCOPY));
    ReleaseDC(nullptr, screen);
    s.Release();
}

TEST_F(Blits, FillSolidRectPicksNearestForEachDepth) {
    Surface s8 = MakeSurface(4, 4, 8), s1 = MakeSurface(4, 4, 1), s32 = MakeSurface(4, 4, 32);
    // The bottom of 9 runs past the surface, so columns 1 and 2 are filled from row 1 down to the
    // last row.
    RECT r{1, 1, 3, 9};
    for (HDC dc : {s8.dc, s1.dc, s32.dc}) EXPECT_TRUE(FillSolidRect(dc, &r, RGB(250, 250, 250)));
    EXPECT_EQ(TableRgb(Pixel8(s8.bitmap, 1, 3)), 0xFFFFFFu);
    EXPECT_EQ(Pixel8(s8.bitmap, 0, 0), 0);
    // Rows take 2 bytes, so byte 2 starts row 1, and the mask 0x60 picks its pixels 1 and 2.
    EXPECT_EQ(BitmapData(s1.bitmap)[2] & 0x60, 0x60);
    // 32 bits keep 250 as it is, while the other two depths turn it into white, their nearest
    // colour.
    EXPECT_EQ(Pixel32(s32.bitmap, 2, 3), 0xFAFAFAu);
    EXPECT_EQ(GetPixel(s32.dc, 2, 3), RGB(250, 250, 250));
    EXPECT_EQ(GetPixel(s1.dc, 2, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(s1.dc, 0, 3), RGB(0, 0, 0));
    s8.Release();
    s1.Release();
    s32.Release();
}

}  // namespace
}  // namespace gdi::test
