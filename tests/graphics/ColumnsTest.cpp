// Device bitmaps made from pixels stored column by column are those the
// row-order conversion makes of the same pixels, mapped or not.
#include "tests/graphics/GraphicsFixture.h"

#include <random>

namespace gdi::test {
namespace {

// Builds the same random picture in both layouts, so that the bitmap made from rows can serve as
// the reference for the one made from columns.
class FromColumns : public GraphicsTest {
protected:
    // Columns of w x h random indices, and the same pixels as top-down rows padded to 4 bytes.
    void Make(int w, int h, std::mt19937& random) {
        // Columns follow each other without padding: pixel (x, y) is at x * h + y here, but at y *
        // stride + x in the rows.
        columns.assign(std::size_t(w) * std::size_t(h), 0);
        for (auto& b : columns) b = BYTE(random());
        // Rounds the width up to a multiple of 4, the row alignment of DIB data: 3 gives 4 and 70
        // gives 72.
        const std::size_t stride = std::size_t((w + 3) & ~3);
        rows.assign(stride * std::size_t(h), 0);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) rows[std::size_t(y) * stride + std::size_t(x)] = columns[std::size_t(x) * h + y];
    }
    // The first call, with no buffer, returns the size in bytes; the second fetches the bits.
    std::vector<BYTE> Bits(HBITMAP b) {
        std::vector<BYTE> out(std::size_t(GetBitmapBits(b, 0, nullptr)));
        GetBitmapBits(b, LONG(out.size()), out.data());
        return out;
    }
    // Every call of Make overwrites both, so a test that needs several pictures at once has to
    // copy them.
    std::vector<BYTE> columns, rows;
};

TEST_F(FromColumns, SameBitmapAsTheRowConversionWithAndWithoutAMap) {
    // A fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 random(3);
    // A colour table of its own (mapped onto the default palette), and the
    // halftone palette's own colours (the identity map).
    BITMAPINFO own, halftone;
    HPALETTE palette = CreateHalftonePalette(HDC());
    PALETTEENTRY entries[256];
    GetPaletteEntries(palette, 0, 256, entries);
    for (int k = 0; k < 256; ++k) {
        own.bmiColors[k] = {BYTE(random()), BYTE(random()), BYTE(random()), 0};
        // A palette entry starts with red and a DIB colour with blue, so the channels are assigned
        // by name.
        halftone.bmiColors[k] = {entries[k].peBlue, entries[k].peGreen, entries[k].peRed, 0};
    }
    HDC dc = CreateCompatibleDC(HDC());
    // Some widths need row padding and some, like 64 and 200, need none; the pictures are both
    // wider than tall and taller than wide.
    const struct { int w, h; } sizes[] = {{1, 1}, {3, 5}, {70, 130}, {64, 64}, {200, 17}, {129, 300}};
    for (BITMAPINFO* info : {&own, &halftone}) {
        // The halftone table matches the selected palette exactly, while the random table has to
        // be mapped onto the stock one.
        HPALETTE old = SelectPalette(dc, info == &own ? GetStockPalette() : palette, FALSE);
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << (info == &own ? " mapped" : " identity"));
            Make(size.w, size.h, random);
            info->bmiHeader.biWidth = size.w;
            // A negative height says that the rows run from top to bottom, the order Make stores
            // them in.
            info->bmiHeader.biHeight = -size.h;
            info->bmiHeader.biBitCount = 8;
            HBITMAP expected = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, rows.data(), info, DIB_RGB_COLORS);
            HBITMAP made = CreateDIBitmapFromColumns(dc, size.w, size.h, columns.data(), info);
            ASSERT_TRUE(expected && made);
            EXPECT_EQ(Bits(made), Bits(expected));
            DeleteObject(expected);
            DeleteObject(made);
        }
        // Takes the halftone palette out of the context before it is deleted below.
        SelectPalette(dc, old, FALSE);
    }
    DeleteDC(dc);
    DeleteObject(palette);
}

TEST_F(FromColumns, ManyEntriesAtOnceComeInOrder) {
    // Enough pixels to be shared among threads.
    std::mt19937 random(5);
    BITMAPINFO info;
    // The products wrap at 256, so for k = 100 the blue value 300 becomes 44.
    for (int k = 0; k < 256; ++k) info.bmiColors[k] = {BYTE(k * 3), BYTE(255 - k), BYTE(k * 7), 0};
    std::vector<std::vector<BYTE>> allColumns, allRows;
    std::vector<ColumnEntry> entries;
    for (int n = 0; n < 40; ++n) {
        // Sizes run from 1 x 257 to 196 x 140, all different, so a bitmap that lands in the wrong
        // place has the wrong size too.
        const int w = 1 + n * 5, h = 257 - n * 3;
        Make(w, h, random);
        allColumns.push_back(columns);
        allRows.push_back(rows);
    }
    // Entries hold bare pointers into allColumns, which therefore must not change until the
    // bitmaps are made.
    for (int n = 0; n < 40; ++n) entries.push_back({1 + n * 5, 257 - n * 3, allColumns[std::size_t(n)].data()});
    std::vector<HBITMAP> made(entries.size());
    ASSERT_TRUE(CreateDIBitmapsFromColumns(HDC(), entries.data(), entries.size(), &info, made.data()));
    for (int n = 0; n < 40; ++n) {
        info.bmiHeader.biWidth = entries[std::size_t(n)].width;
        info.bmiHeader.biHeight = -entries[std::size_t(n)].height;
        info.bmiHeader.biBitCount = 8;
        HBITMAP expected = CreateDIBitmap(HDC(), &info.bmiHeader, CBM_INIT, allRows[std::size_t(n)].data(), &info,
                                          DIB_RGB_COLORS);
        EXPECT_EQ(Bits(made[std::size_t(n)]), Bits(expected)) << n;
        // Handles must rise in entry order, however the work was divided. The last one has no
        // successor and is compared with the largest id instead.
        EXPECT_LT(made[std::size_t(n)].id, n + 1 < 40 ? made[std::size_t(n) + 1].id : ~0u);
        DeleteObject(expected);
        DeleteObject(made[std::size_t(n)]);
    }
}

}  // namespace
}  // namespace gdi::test
