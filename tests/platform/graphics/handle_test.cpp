/*
 * Exercises the life of graphics handles: making objects, using them after deletion or as the
 * wrong kind, and reusing the room they leave. Two tallies carry the verdicts. NewInvalidUses
 * counts calls given a dead or mismatched handle, and LiveObjectCount gives the objects alive of
 * one kind. Plain refusals, such as a null handle, a stock object or a bitmap still selected,
 * return failure without raising the first tally. Tests therefore put the previous bitmap back, or
 * delete the context, before expecting a bitmap's deletion to succeed.
 */
#include "tests/platform/graphics/graphics_fixture.h"

#include "platform/graphics/DibBands.h"

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace zebtest {
namespace {

using Handles = GraphicsTest;

TEST_F(Handles, DestroyedHandleFailsAndIsCounted) {
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 8, nullptr);
    HPALETTE palette = CreateHalftonePalette(HDC());
    HDC dc = CreateCompatibleDC(HDC());
    ASSERT_TRUE(bitmap && palette && dc);
    ASSERT_TRUE(DeleteObject(bitmap));
    ASSERT_TRUE(DeleteObject(palette));
    ASSERT_TRUE(DeleteDC(dc));

    BYTE buffer[16];
    BITMAP bm;
    PALETTEENTRY entry;
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof buffer, buffer), 0);
    EXPECT_EQ(GetObject(bitmap, sizeof bm, &bm), 0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(BitmapData(bitmap), nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, &entry), 0u);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    // Seven calls add one each and BitBlt adds two, as the dead context is both its target and its
    // source: 7 + 2 = 9.
    EXPECT_EQ(NewInvalidUses(), 9u);  // BitBlt sees both bad contexts
}

TEST_F(Handles, WrongKindFailsAndIsCounted) {
    HPALETTE palette = CreateHalftonePalette(HDC());
    HDC dc = CreateCompatibleDC(HDC());
    BYTE buffer[4];
    // The handle types differ, so a mix-up has to be built from the raw id. The id itself is live
    // here; only its kind is wrong.
    EXPECT_EQ(GetBitmapBits(HBITMAP(palette.id), sizeof buffer, buffer), 0);  // palette as bitmap
    EXPECT_FALSE(DeleteObject(HGDIOBJ(dc.id)));                                // context as object
    EXPECT_FALSE(DeleteDC(HDC(palette.id)));                                   // palette as context
    EXPECT_EQ(NewInvalidUses(), 3u);
    // Null handles are plain failures, not misuse.
    EXPECT_FALSE(DeleteObject(HGDIOBJ()));
    EXPECT_FALSE(SelectObject(dc, HGDIOBJ()));
    // Reading the tally does not reset it: still 3 means that the two null calls above added
    // nothing.
    EXPECT_EQ(NewInvalidUses(), 3u);
    DeleteObject(palette);
    DeleteDC(dc);
}

TEST_F(Handles, IdsAreNeverReused) {
    // Far more objects than live at once: the room of deleted ones is used again many times over.
    std::set<std::uint32_t> seen;
    // An id keeps its generation in the low 8 bits, so one slot has at most 256 ids to give. A
    // thousand rounds with two objects alive at a time go well past that.
    for (int i = 0; i < 1000; ++i) {
        HBITMAP b = CreateBitmap(1, 1, 1, 8, nullptr);
        HDC dc = CreateCompatibleDC(HDC());
        EXPECT_TRUE(seen.insert(b.id).second);
        EXPECT_TRUE(seen.insert(dc.id).second);
        DeleteObject(b);
        DeleteDC(dc);
    }
}

TEST_F(Handles, StaleHandlesFindNothingOnceTheirRoomIsUsedAgain) {
    std::vector<HBITMAP> dead;
    // Each bitmap dies before the next is made, so they compete for the same room. 300 rounds are
    // more than the 256 ids that one slot's 8 generation bits can tell apart.
    for (int i = 0; i < 300; ++i) {
        HBITMAP b = CreateBitmap(1, 1, 1, 8, nullptr);
        ASSERT_TRUE(b);
        dead.push_back(b);
        DeleteObject(b);
    }
    HBITMAP live = CreateBitmap(3, 2, 1, 8, nullptr);
    HPALETTE palette = CreateHalftonePalette(HDC());
    ASSERT_TRUE(live && palette);
    for (HBITMAP b : dead) {
        BITMAP bm;
        EXPECT_EQ(GetObject(b, sizeof bm, &bm), 0);
        EXPECT_FALSE(DeleteObject(b));
        EXPECT_EQ(BitmapData(b), nullptr);
    }
    // Three failed lookups for each of the 300 dead handles, 900 in all. A smaller count would
    // mean that some old handle had reached a live object.
    EXPECT_EQ(NewInvalidUses(), 3 * dead.size());
    BITMAP bm;
    ASSERT_EQ(GetObject(live, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    // With no buffer the call answers the size needed, which for a palette is one WORD, the entry
    // count. The answer also shows that the id still leads to a palette.
    EXPECT_EQ(GetObject(palette, 0, nullptr), int(sizeof(WORD)));
    EXPECT_TRUE(DeleteObject(live));
    EXPECT_TRUE(DeleteObject(palette));
}

TEST_F(Handles, ABatchMadeAfterDeletionsHasAscendingHandles) {
    // Deleted out of order, so that the batch takes the room they leave.
    std::vector<HBITMAP> earlier;
    for (int i = 0; i < 30; ++i) earlier.push_back(CreateBitmap(1, 1, 1, 8, nullptr));
    for (int i : {7, 3, 29, 0, 15, 16, 22, 1}) {
        DeleteObject(earlier[std::size_t(i)]);
        // Cleared so that the clean-up loop at the end skips it.
        earlier[std::size_t(i)] = HBITMAP();
    }
    const BYTE pixel = 5;
    // Twelve entries against eight freed places: the batch has to mix reused room with further
    // room and still come out in order.
    std::vector<ColumnEntry> entries(12, ColumnEntry{1, 1, &pixel});
    BITMAPINFO info;
    std::vector<HBITMAP> made(entries.size());
    ASSERT_TRUE(CreateDIBitmapsFromColumns(HDC(), entries.data(), entries.size(), &info, made.data()));
    // The slot sits above the generation bits in an id, so ascending ids mean ascending slots,
    // however often each slot was used before.
    for (std::size_t k = 1; k < made.size(); ++k) EXPECT_LT(made[k - 1].id, made[k].id) << k;
    for (HBITMAP b : made) EXPECT_TRUE(DeleteObject(b));
    for (HBITMAP b : earlier) {
        if (b) {
            EXPECT_TRUE(DeleteObject(b));
        }
    }
}

// Faulting in the room of bitmaps about to be made, from another thread,
// over slots that are freed, live or not yet there, leaves every bitmap's
// pixels as they are, and the batch made in the room comes out as ever.
TEST_F(Handles, RoomFaultedInAheadLeavesEveryBitmapAsItIs) {
    std::vector<HBITMAP> earlier;
    for (int i = 0; i < 40; ++i) {
        // Each bitmap gets a pair of its own, such as 5 and 105 for the sixth, so lost or
        // exchanged pixels show up at the end.
        const BYTE pixels[2] = {BYTE(i), BYTE(i + 100)};
        earlier.push_back(CreateBitmap(2, 1, 1, 8, pixels));
    }
    // Frees 10 of the 40, leaving single gaps between live neighbours. A write that strayed out of
    // a gap would land on pixels checked below.
    for (std::size_t i = 0; i < earlier.size(); i += 4) {
        DeleteObject(earlier[i]);
        earlier[i] = HBITMAP();
    }
    std::vector<BYTE> columns(3000);
    // As 7 is odd, any 256 bytes in a row take every value once, so the batch uses the whole
    // colour table.
    for (std::size_t k = 0; k < columns.size(); ++k) columns[k] = BYTE(k * 7);
    std::vector<ColumnEntry> entries;
    for (std::size_t k = 0; k < columns.size(); k += 3) entries.push_back({1, 3, columns.data() + k});
    std::vector<HBITMAP> made(entries.size());
    BITMAPINFO info;
    for (int k = 0; k < 256; ++k) info.bmiColors[k] = {BYTE(k), BYTE(255 - k), BYTE(k / 2), 0};
    {
        // The block ends the room's life before any pixels are compared, so the bitmaps have to
        // outlast it.
        BitmapRoom room(entries.size());
        std::thread ahead([&] {
            room.FaultIn(0, 0);
            room.FaultIn(5, 300);
            room.FaultIn(0, entries.size());
            room.FaultIn(entries.size() - 10, 5000);  // past the room's end
        });
        // Joined before the batch is made: faulting in runs beside this thread but not beside the
        // making of the bitmaps.
        ahead.join();
        ASSERT_TRUE(CreateDIBitmapsFromColumns(HDC(), entries.data(), entries.size(), &info, made.data()));
        room.FaultIn(0, entries.size());  // over live bitmaps
    }
    for (std::size_t k = 1; k < made.size(); ++k) ASSERT_LT(made[k - 1].id, made[k].id) << k;
    // The same batch made without a room, as the pixels to expect.
    std::vector<HBITMAP> again(entries.size());
    ASSERT_TRUE(CreateDIBitmapsFromColumns(HDC(), entries.data(), entries.size(), &info, again.data()));
    for (std::size_t n = 0; n < made.size(); ++n) {
        const BYTE* rows = BitmapData(made[n]);
        ASSERT_NE(rows, nullptr);
        ASSERT_TRUE(std::equal(rows, rows + 3, BitmapData(again[n]))) << n;
    }
    for (HBITMAP b : again) EXPECT_TRUE(DeleteObject(b));
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        if (!earlier[i]) continue;
        const BYTE* rows = BitmapData(earlier[i]);
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows[0], BYTE(i));
        EXPECT_EQ(rows[1], BYTE(i + 100));
    }
    for (HBITMAP b : made) EXPECT_TRUE(DeleteObject(b));
    for (HBITMAP b : earlier) {
        if (b) {
            EXPECT_TRUE(DeleteObject(b));
        }
    }
}

TEST_F(Handles, LiveCountsPerKindWithoutStockObjects) {
    // Later counts are compared with these, so objects that already exist do not matter.
    std::size_t bitmaps = LiveObjectCount(ObjectKind::Bitmap);
    std::size_t palettes = LiveObjectCount(ObjectKind::Palette);
    std::size_t dcs = LiveObjectCount(ObjectKind::DC);
    HDC memory = CreateCompatibleDC(HDC());  // holds the stock bitmap and palette
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(LiveObjectCount(ObjectKind::Bitmap), bitmaps);
    EXPECT_EQ(LiveObjectCount(ObjectKind::Palette), palettes);
    EXPECT_EQ(LiveObjectCount(ObjectKind::DC), dcs + 2);
    HBITMAP b = CreateCompatibleBitmap(screen, 2, 2);
    EXPECT_EQ(LiveObjectCount(ObjectKind::Bitmap), bitmaps + 1);
    DeleteObject(b);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);  // memory contexts are deleted, not released
    DeleteDC(memory);
    EXPECT_EQ(LiveObjectCount(ObjectKind::DC), dcs);
}

TEST_F(Handles, StockObjectsCannotBeDeleted) {
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP own = CreateBitmap(2, 2, 1, 8, nullptr);
    // Selecting answers the bitmap held before, which in a new context is the stock one.
    HGDIOBJ stockBitmap = SelectObject(dc, own);
    ASSERT_TRUE(stockBitmap);
    EXPECT_FALSE(DeleteObject(stockBitmap));
    EXPECT_FALSE(DeleteObject(GetStockPalette()));
    BITMAP bm;
    ASSERT_EQ(GetObject(stockBitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Puts the stock bitmap back first, since a bitmap still selected refuses deletion.
    SelectObject(dc, stockBitmap);
    DeleteObject(own);
    DeleteDC(dc);
    EXPECT_EQ(NewInvalidUses(), 0u);
}

TEST_F(Handles, SelectedBitmapCannotBeDeletedNorSelectedTwice) {
    HDC first = CreateCompatibleDC(HDC());
    HDC second = CreateCompatibleDC(HDC());
    HBITMAP b = CreateBitmap(3, 3, 1, 8, nullptr);
    HGDIOBJ previous = SelectObject(first, b);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_FALSE(SelectObject(second, b));
    EXPECT_EQ(SelectObject(first, b), HGDIOBJ(b));  // again into the same context: fine
    EXPECT_EQ(SelectObject(first, previous), HGDIOBJ(b));
    EXPECT_TRUE(SelectObject(second, b));
    DeleteDC(second);  // deleting the context lets go of the bitmap
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(first);
    EXPECT_EQ(NewInvalidUses(), 0u);
}

TEST_F(Handles, PaletteCannotBeSelectedAsObjectAndScreenHoldsNoBitmap) {
    HDC dc = CreateCompatibleDC(HDC());
    HDC screen = GetDC(nullptr);
    HPALETTE palette = CreateHalftonePalette(HDC());
    HBITMAP b = CreateBitmap(1, 1, 1, 8, nullptr);
    EXPECT_FALSE(SelectObject(dc, palette));
    EXPECT_FALSE(SelectObject(screen, b));
    // Succeeds only because the refused selection left the bitmap unattached.
    EXPECT_TRUE(DeleteObject(b));
    DeleteObject(palette);
    ReleaseDC(nullptr, screen);
    DeleteDC(dc);
}

TEST_F(Handles, ManyBitmapsStayReachable) {
    std::vector<HBITMAP> bitmaps;
    // More than 65536, so the handles cannot fit in 16 bits. The width repeats 1, 2, 3 with the
    // index, which lets a lookup be recognised.
    for (int i = 0; i < 70000; ++i) bitmaps.push_back(CreateBitmap(1 + i % 3, 1, 1, 8, nullptr));
    // Looks at nine bitmaps, 0 to 63352. The step leaves 2 when divided by 3, so the widths
    // expected run 1, 3, 2 and a neighbour's would not match.
    for (int i = 0; i < 70000; i += 7919) {
        BITMAP bm;
        ASSERT_EQ(GetObject(bitmaps[i], sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 1 + i % 3);
    }
    for (HBITMAP b : bitmaps) ASSERT_TRUE(DeleteObject(b));
}

TEST_F(Handles, DeletedPaletteStillSelectedFallsBackToDefault) {
    HDC dc = CreateCompatibleDC(HDC());
    HPALETTE palette = CreateHalftonePalette(HDC());
    SelectPalette(dc, palette, FALSE);
    // Unlike a bitmap, a palette can be deleted while selected. From then on the context answers
    // with the stock palette, also as the previous one when another is selected, and never hands
    // back the dead handle.
    ASSERT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetCurrentPalette(dc), GetStockPalette());
    EXPECT_EQ(RealizePalette(dc), 0u);
    EXPECT_EQ(SelectPalette(dc, GetStockPalette(), FALSE), GetStockPalette());
    DeleteDC(dc);
}

}  // namespace
}  // namespace zebtest
