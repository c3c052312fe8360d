// Common fixture: a display in its initial state, and a check that a test
// destroys every object it made.
#pragma once

#include "platform/graphics/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace zebtest {

using namespace gdi;

// Base for the graphics tests. A derived fixture that overrides SetUp must call this one before
// making objects, and must destroy its own before calling this TearDown, or they are reported as
// leaks.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplay();
        // The counts are starting values to compare with, so objects that exist right after the
        // reset are not blamed on the test.
        m_bitmaps = LiveObjectCount(ObjectKind::Bitmap);
        m_palettes = LiveObjectCount(ObjectKind::Palette);
        m_dcs = LiveObjectCount(ObjectKind::DC);
        m_invalid = InvalidHandleUses();
    }
    void TearDown() override {
        // Compared before the display is reset, so that the reset cannot disturb the counts being
        // checked.
        EXPECT_EQ(LiveObjectCount(ObjectKind::Bitmap), m_bitmaps) << "bitmaps leaked";
        EXPECT_EQ(LiveObjectCount(ObjectKind::Palette), m_palettes) << "palettes leaked";
        EXPECT_EQ(LiveObjectCount(ObjectKind::DC), m_dcs) << "contexts leaked";
        ResetDisplay();
    }
    std::size_t NewInvalidUses() const { return InvalidHandleUses() - m_invalid; }

    // A memory context with a fresh bitmap selected; Release() undoes both.
    struct Surface {
        HDC dc;
        HBITMAP bitmap;
        HGDIOBJ previous;
        void Release() {
            // The bitmap must leave the context before it is deleted, and putting the previous one
            // back does that.
            SelectObject(dc, previous);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
    };
    static Surface MakeSurface(int w, int h, int bpp, const void* bits = nullptr) {
        Surface s;
        s.dc = CreateCompatibleDC(HDC());
        s.bitmap = CreateBitmap(w, h, 1, bpp, bits);
        s.previous = SelectObject(s.dc, s.bitmap);
        return s;
    }
    static DWORD Pixel32(HBITMAP b, int x, int y) {
        BITMAP bm;
        GetObject(b, sizeof bm, &bm);
        const BYTE* p = BitmapData(b) + y * StorageRowBytes(bm) + x * 4;
        // The first byte becomes the lowest: bytes 1, 2, 3, 4 give 0x04030201. The coordinates are
        // not checked, so they must lie inside a 32-bit bitmap.
        return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
    }
    static BYTE Pixel8(HBITMAP b, int x, int y) {
        BITMAP bm;
        GetObject(b, sizeof bm, &bm);
        return BitmapData(b)[y * StorageRowBytes(bm) + x];
    }
    static DWORD TableRgb(int slot) { return DisplayTable()[slot]; }

private:
    std::size_t m_bitmaps = 0, m_palettes = 0, m_dcs = 0, m_invalid = 0;
};

}  // namespace zebtest
