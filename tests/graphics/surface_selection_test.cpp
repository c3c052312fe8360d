// Scoped selections, true-colour surfaces and the contexts that draw on them.
#include "platform/graphics/GdiObjects.h"
#include "tests/graphics/GraphicsFixture.h"

namespace gdi::test {
namespace {

class Surfaces : public GraphicsTest {};

TEST_F(Surfaces, SelectionPutsBackWhatWasSelected) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // The bitmap a new context starts with; it has to be back once both selections have ended.
    const HBITMAP stock = GetCurrentBitmap(dc);
    CBitmap first, second;
    ASSERT_TRUE(first.Attach(CreateBitmap(4, 4, 1, 8, nullptr)));
    ASSERT_TRUE(second.Attach(CreateBitmap(4, 4, 1, 8, nullptr)));
    {
        // Selections nest: each one remembers what it found and puts that back when its block
        // ends. The inner one must therefore end first, which restores the first bitmap, and the
        // outer one then restores the stock bitmap.
        CSelection outer(dc, first.GetSafeHandle());
        EXPECT_TRUE(outer.IsSelected());
        {
            CSelection inner(dc, second.GetSafeHandle());
            EXPECT_EQ(GetCurrentBitmap(dc), second.GetSafeHandle());
        }
        EXPECT_EQ(GetCurrentBitmap(dc), first.GetSafeHandle());
        EXPECT_TRUE(second.DeleteObject());  // no longer selected, so it can go
    }
    EXPECT_EQ(GetCurrentBitmap(dc), stock);
    // Succeeds because the outer selection has ended and the context no longer holds the bitmap.
    EXPECT_TRUE(first.DeleteObject());
}

TEST_F(Surfaces, FailedSelectionPutsNothingBack) {
    CDC one, other;
    ASSERT_TRUE(one.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(other.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Attach(CreateBitmap(2, 2, 1, 8, nullptr)));
    // Lives until the end of the test, so the bitmap stays taken by the first context during the
    // refused attempt.
    CSelection held(one, bitmap.GetSafeHandle());
    const HBITMAP before = GetCurrentBitmap(other);
    {
        // A bitmap is selected into one context at a time.
        CSelection refused(other, bitmap.GetSafeHandle());
        EXPECT_FALSE(refused.IsSelected());
    }
    // A refused selection has nothing to restore, so its end must leave this context as it was and
    // must not take the bitmap away from the other one.
    EXPECT_EQ(GetCurrentBitmap(other), before);
    EXPECT_EQ(GetCurrentBitmap(one), bitmap.GetSafeHandle());
}

TEST_F(Surfaces, PaletteSelectionIsUndoneAndANullPaletteSelectsNothing) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CPalette palette;
    ASSERT_TRUE(palette.CreateHalftonePalette(nullptr));
    const HPALETTE before = GetCurrentPalette(dc);
    {
        CSelection selected(dc, &palette);
        EXPECT_TRUE(selected.IsSelected());
        EXPECT_EQ(GetCurrentPalette(dc), palette.GetSafeHandle());
    }
    EXPECT_EQ(GetCurrentPalette(dc), before);
    {
        // The cast picks the palette constructor. A null palette leaves the context alone, both
        // here and when the block ends.
        CSelection none(dc, static_cast<CPalette*>(nullptr));
        EXPECT_FALSE(none.IsSelected());
    }
    EXPECT_EQ(GetCurrentPalette(dc), before);
}

TEST_F(Surfaces, SurfaceKeepsItsBitmapWhileTheSizeStays) {
    CSurface surface;
    ASSERT_TRUE(surface.Create(6, 3));
    const HBITMAP first = surface.GetSafeHandle();
    BITMAP bm{};
    // GetObject returns the number of bytes it filled in, so a full structure means that the
    // handle is valid.
    ASSERT_EQ(GetObject(first, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(surface.GetWidth(), 6);
    EXPECT_EQ(surface.GetHeight(), 3);
    // Asking for the same size succeeds without making a new bitmap, so handles fetched earlier
    // stay valid. A change in one dimension is enough to replace it.
    EXPECT_TRUE(surface.Create(6, 3));
    EXPECT_EQ(surface.GetSafeHandle(), first);
    ASSERT_TRUE(surface.Create(7, 3));
    EXPECT_NE(surface.GetSafeHandle(), first);
    EXPECT_EQ(GetObject(first, sizeof bm, &bm), 0);  // the old one is gone
    EXPECT_FALSE(surface.Create(0, 3));
    // A refused size does not keep the earlier 7 x 3 bitmap; the surface ends up empty.
    EXPECT_FALSE(surface.GetSafeHandle());
}

TEST_F(Surfaces, ContextErasesOnlyItsAreaAndLetsTheSurfaceGo) {
    CSurface surface;
    ASSERT_TRUE(surface.Create(5, 4));
    {
        // The context erases the given area to white as it is made, here the whole surface. The
        // blue dot drawn afterwards covers the single pixel (2, 1).
        CSurfaceDC dc(surface, RECT{0, 0, 5, 4});
        ASSERT_TRUE(dc.IsReady());
        const RECT dot{2, 1, 3, 2};
        dc.FillSolidRect(&dot, RGB(0, 0, 255));
    }
    {
        CSurfaceDC dc(surface, RECT{0, 0, 2, 4});  // erases the left columns only
        ASSERT_TRUE(dc.IsReady());
    }
    // The second context erased columns 0 and 1, so the dot in column 2, right beside that area,
    // must still be there.
    EXPECT_EQ(Pixel32(surface.GetSafeHandle(), 2, 1), 0x0000FFu);
    EXPECT_EQ(Pixel32(surface.GetSafeHandle(), 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel32(surface.GetSafeHandle(), 4, 3), 0xFFFFFFu);
    // Nothing holds the bitmap once the context is gone.
    EXPECT_TRUE(surface.Create(1, 1));

    CSurface empty;
    // A surface without a bitmap gives a context that is not ready, which callers have to ask
    // about before drawing.
    CSurfaceDC none(empty, RECT{0, 0, 1, 1});
    EXPECT_FALSE(none.IsReady());
}

}  // namespace
}  // namespace gdi::test
