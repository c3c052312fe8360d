/*
 * Checks who owns a graphics object when it is held by a C++ wrapper. Live object counts taken
 * before and after a scope show whether a destructor deleted its object, while the invalid use
 * count shows whether a dead or misused handle reached the platform. Ownership enters through a
 * create call or Attach and leaves through Detach or DeleteObject. Objects selected into a context
 * have to be selected out again before they can be deleted, and the longer sequences follow that
 * order.
 */
#include "tests/platform/graphics/graphics_fixture.h"

#include "platform/graphics/GdiObjects.h"

namespace zebtest {
namespace {

using Wrappers = GraphicsTest;

TEST_F(Wrappers, DestroyingAWrapperDestroysItsObject) {
    // Counts are compared with this baseline, so bitmaps that already exist do not matter.
    std::size_t bitmaps = LiveObjectCount(ObjectKind::Bitmap);
    HBITMAP handedOut;
    {
        CBitmap kept, released;
        BITMAP bm;
        bm.bmWidth = 3;
        bm.bmHeight = 2;
        bm.bmBitsPixel = 8;
        ASSERT_TRUE(kept.CreateBitmapIndirect(&bm));
        // A refused second creation must not leave a stray bitmap behind; the count of two below
        // confirms it.
        EXPECT_FALSE(kept.CreateBitmapIndirect(&bm));  // already holds one
        ASSERT_TRUE(released.CreateBitmapIndirect(&bm));
        EXPECT_EQ(LiveObjectCount(ObjectKind::Bitmap), bitmaps + 2);
        BITMAP out;
        EXPECT_EQ(kept.GetBitmap(&out), int(sizeof out));
        // Rows are padded to an even number of bytes: 3 pixels of 8 bits take 3 bytes, rounded up
        // to 4.
        EXPECT_EQ(out.bmWidthBytes, 4);
        // Detach hands the bitmap over to this test. The destructor of the emptied wrapper then
        // leaves it alive, which accounts for the one extra bitmap after the block.
        handedOut = HBITMAP(released.Detach().id);
        EXPECT_FALSE(released.GetSafeHandle());
    }
    EXPECT_EQ(LiveObjectCount(ObjectKind::Bitmap), bitmaps + 1);
    CBitmap again;
    EXPECT_TRUE(again.Attach(handedOut));
    // An occupied wrapper refuses even the handle it already holds.
    EXPECT_FALSE(again.Attach(handedOut));
    EXPECT_TRUE(again.DeleteObject());
    EXPECT_FALSE(again.DeleteObject());
    EXPECT_FALSE(again.Attach(handedOut));  // dead handle
    // One invalid use is expected for the whole test, so deleting through an empty wrapper and
    // attaching the deleted handle cannot both be recorded.
    EXPECT_EQ(NewInvalidUses(), 1u);
}

TEST_F(Wrappers, PaletteWrapper) {
    CPalette palette;
    LOGPALETTE lp;
    lp.palNumEntries = 16;
    ASSERT_TRUE(palette.CreatePalette(&lp));
    EXPECT_EQ(palette.GetEntryCount(), 16);
    CPalette halftone;
    ASSERT_TRUE(halftone.CreateHalftonePalette(nullptr));
    EXPECT_EQ(halftone.GetEntryCount(), 256);
    CPalette none;
    EXPECT_FALSE(none.CreatePalette(nullptr));
    // A failed creation leaves the wrapper empty, and an empty wrapper reports no entries.
    EXPECT_EQ(none.GetEntryCount(), 0);
}

TEST_F(Wrappers, SelectedBitmapStaysHeldUntilItCanBeDeleted) {
    CBitmap bitmap;
    bitmap.Attach(CreateBitmap(2, 2, 1, 8, nullptr));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HGDIOBJ previous = dc.SelectObject(&bitmap);
    // Deletion fails while the bitmap is selected. The wrapper must keep the handle in that case,
    // or nothing could delete the bitmap after it is selected out.
    EXPECT_FALSE(bitmap.DeleteObject());
    EXPECT_TRUE(bitmap.GetSafeHandle());
    dc.SelectObject(previous);
    EXPECT_TRUE(bitmap.DeleteObject());
}

TEST_F(Wrappers, ContextWrapperDeletesOnlyWhatItCreated) {
    // Taken before GetDC, so the screen context counts as one of the two contexts expected inside
    // the block.
    std::size_t dcs = LiveObjectCount(ObjectKind::DC);
    HDC screen = GetDC(nullptr);
    {
        CDC attached, created;
        ASSERT_TRUE(attached.Attach(screen));
        ASSERT_TRUE(created.CreateCompatibleDC(&attached));
        EXPECT_EQ(LiveObjectCount(ObjectKind::DC), dcs + 2);
    }
    EXPECT_EQ(LiveObjectCount(ObjectKind::DC), dcs + 1);  // the screen context is still there
    // A successful release shows that the wrapper's destructor left the attached handle valid.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// What the strip does for each entry on every paint, and the duplication of
// a clipboard bitmap: afterwards nothing is left over.
TEST_F(Wrappers, TypicalSequencesLeaveNothingBehind) {
    CDC paint;
    ASSERT_TRUE(paint.CreateCompatibleDC(nullptr));
    CBitmap surface;
    surface.Attach(CreateBitmap(64, 32, 1, 32, nullptr));
    HGDIOBJ paintPrevious = paint.SelectObject(&surface);
    // Moves drawing 3 pixels to the left: the blit at x = 10 below lands at device x = 7.
    paint.SetViewportOrg(-3, 0);

    CPalette palette;
    ASSERT_TRUE(palette.CreateHalftonePalette(&paint));
    CBitmap entry;
    entry.Attach(CreateBitmap(8, 8, 1, 8, nullptr));

    for (int pass = 0; pass < 3; ++pass) {
        HPALETTE oldPalette = paint.SelectPalette(&palette, FALSE);
        paint.RealizePalette();
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&paint));
        HGDIOBJ old = memory.SelectObject(&entry);
        EXPECT_TRUE(paint.BitBlt(10, 10, 8, 8, &memory, 0, 0, pass == 1 ? SRCINVERT : SRCCOPY));
        // A bitmap can be selected into only one memory context at a time, so it must leave this
        // one before the next pass selects it into a new context.
        memory.SelectObject(old);
        paint.SelectPalette(oldPalette, FALSE);
    }

    // Duplicate the entry.
    BITMAP bm;
    entry.GetBitmap(&bm);
    CBitmap copy;
    // The description carries size and format only; the pixels follow through the blit between the
    // two contexts.
    ASSERT_TRUE(copy.CreateBitmapIndirect(&bm));
    {
        CDC from, to;
        from.CreateCompatibleDC(nullptr);
        to.CreateCompatibleDC(nullptr);
        HGDIOBJ a = from.SelectObject(&entry);
        HGDIOBJ b = to.SelectObject(&copy);
        EXPECT_TRUE(to.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &from, 0, 0, SRCCOPY));
        from.SelectObject(a);
        to.SelectObject(b);
    }
    // Locals are destroyed in reverse order, so the surface goes before the paint context and must
    // no longer be selected by then.
    paint.SelectObject(paintPrevious);
    EXPECT_EQ(NewInvalidUses(), 0u);
}

}  // namespace
}  // namespace zebtest
