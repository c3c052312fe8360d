// Drawing entries onto a true-colour surface and the strip's extent.
#include "tests/support/library_test.h"

namespace {

// Fills a document with single-colour entries, then checks the size reported for the whole strip
// and the pixels drawn for it. Drawing goes entry by entry, with the position returned by one call
// passed to the next. The expected colours come from the system palette.
class StripDrawingTest : public zebtest::LibraryTest {
protected:
    void Add(int width, int height, std::uint8_t index) {
        doc.AddBitmap(zebtest::MakeEntry(width, height, zebtest::Bytes(std::size_t(width) * height, index)));
    }
    CZEBkitDoc doc;
};

TEST_F(StripDrawingTest, ExtentOfTheStrip) {
    struct Case { std::vector<gdi::SIZE> entries; int spacing, topMargin; gdi::LONG cx, cy; };
    const std::vector<gdi::SIZE> abc = {{32, 20}, {16, 40}, {64, 8}};
    // The width sums entry width plus spacing, the height is the top margin plus the tallest
    // entry: 42 + 26 + 74 = 142 and 10 + 40 = 50 for the three at 10, 10.
    const Case cases[] = {
        {{}, 10, 10, 0, 10},     {{{32, 20}}, 10, 10, 42, 30}, {abc, 10, 10, 142, 50},
        {abc, 0, 0, 112, 40},    {abc, 3, 7, 121, 47},         {{}, 3, 7, 0, 7},
    };
    for (const Case& c : cases) {
        // The cases share one document, so the previous entries must go first.
        doc.DeleteContents();
        for (auto size : c.entries) Add(size.cx, size.cy, 0);
        gdi::SIZE extent = doc.GetLibraryExtent(c.spacing, c.topMargin);
        EXPECT_EQ(extent.cx, c.cx);
        EXPECT_EQ(extent.cy, c.cy);
    }
}

TEST_F(StripDrawingTest, EntriesAreCopiedOrInvertedAndTheNextPositionReturned) {
    Add(32, 20, 9);
    Add(16, 40, 9);
    Add(64, 8, 200);
    gdi::PALETTEENTRY slot[2];
    gdi::CDC screen;
    screen.Attach(gdi::GetDC(nullptr));
    gdi::GetSystemPaletteEntries(screen, 9, 1, &slot[0]);
    gdi::GetSystemPaletteEntries(screen, 200, 1, &slot[1]);
    gdi::ReleaseDC(nullptr, screen.Detach());

    gdi::CDC target;
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    gdi::CBitmap surface;
    ASSERT_TRUE(surface.Attach(gdi::CreateBitmap(200, 60, 1, 32, nullptr)));
    gdi::HGDIOBJ previous = target.SelectObject(&surface);
    gdi::RECT all{0, 0, 200, 60};
    target.FillSolidRect(&all, gdi::RGB(255, 255, 255));

    gdi::POINT at{10, 10};
    // Each left edge is the last one plus width and spacing: 10 + 32 + 10 = 52, then 52 + 16 + 10
    // = 78.
    const int xs[] = {10, 52, 78};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(at.x, xs[k]);
        at = doc.DrawBitmap(&target, k, at.x, at.y, k == 1);
        EXPECT_EQ(at.y, 10);
    }
    EXPECT_EQ(at.x, 152);

    auto rgb = [](const gdi::PALETTEENTRY& e) { return gdi::RGB(e.peRed, e.peGreen, e.peBlue); };
    EXPECT_EQ(gdi::GetPixel(target, 10, 10), rgb(slot[0]));                       // copied
    // Row 49 is the last of the second entry, 10 + 40 - 1.
    EXPECT_EQ(gdi::GetPixel(target, 52, 49), rgb(slot[0]) ^ 0xFFFFFF);            // inverted on white
    EXPECT_EQ(gdi::GetPixel(target, 141, 17), rgb(slot[1]));
    EXPECT_EQ(gdi::GetPixel(target, 142, 10), gdi::RGB(255, 255, 255));          // right edge is exclusive
    EXPECT_EQ(gdi::GetPixel(target, 10, 30), gdi::RGB(255, 255, 255));           // below the shorter entry
    // The surface is destroyed before the target, being declared later, so it must be deselected
    // by then.
    target.SelectObject(previous);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::DC), m_liveDCs + 1);  // only the target remains
}

}  // namespace
