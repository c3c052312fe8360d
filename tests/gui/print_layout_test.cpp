// Printing the strip: the entries in rows across one page, each whole, at the
// screen's scale when they fit and scaled down to fit the page when they do
// not. Printed into a PDF file and read back with poppler's pdftoppm.
#include <QPainter>

#include <cmath>

#include "platform/desktop/PngReader.h"
#include "platform/qt/QtPrinting.h"
#include "tests/gui/editor_app_fixture.h"
#include "tests/gui/startup_fixture.h"

namespace fs = std::filesystem;
using namespace editor_test;

namespace {

struct Box {
    int left, top, right, bottom;  // inclusive
    // Both edges belong to the box, hence the + 1: left 3 and right 5 make a width of 3.
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

struct Page {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Takes the pixel at three bytes each, rows packed without padding, and does no bounds check,
    // so callers must pass a point on the page. One dark channel is enough: pure red counts
    // through its green and blue.
    bool Ink(int x, int y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return p[0] < 160 || p[1] < 160 || p[2] < 160;  // away from white, whatever the edges' smoothing
    }
};

// The connected areas of ink, in the order their first pixel is met.
std::vector<Box> InkAreas(const Page& page) {
    std::vector<Box> boxes;
    std::vector<bool> seen(std::size_t(page.width) * page.height);
    // A stack of its own instead of recursion, so a large area cannot exhaust the call stack.
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (seen[std::size_t(y) * page.width + x] || !page.Ink(x, y)) continue;
            Box box{x, y, x, y};
            stack.push_back({x, y});
            // Marked when pushed, not when popped, so a pixel reached from several neighbours is
            // stacked only once.
            seen[std::size_t(y) * page.width + x] = true;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                box = {std::min(box.left, cx), std::min(box.top, cy), std::max(box.right, cx), std::max(box.bottom, cy)};
                // Only the four side neighbours join; areas that touch at a corner stay separate.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = cx + dx, ny = cy + dy;
                    // Must come before the index is formed: nx = -1 would otherwise name the last
                    // pixel of the row above.
                    if (nx < 0 || ny < 0 || nx >= page.width || ny >= page.height) continue;
                    const std::size_t i = std::size_t(ny) * page.width + nx;
                    if (seen[i] || !page.Ink(nx, ny)) continue;
                    seen[i] = true;
                    stack.push_back({nx, ny});
                }
            }
            // The scan runs row by row, so areas with the same top row come out from left to
            // right; the tests index the result by that order.
            boxes.push_back(box);
        }
    return boxes;
}

class PrintLayout : public EditorTest {
protected:
    // Prints the view into a PDF and reads its pages back at the given resolution.
    std::vector<Page> PrintAndRead(int dpi) {
        const fs::path folder = editor.Folder() / "print";
        // Emptied first, so that images from an earlier call are not read back as pages.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path pdf = folder / "strip.pdf";
        EXPECT_TRUE(PrintViewOnPrinter(editor.View(), QString::fromStdString(pdf.string())));
        // pdftoppm takes "page" as a prefix and adds the page number and .png itself.
        const std::string command = "pdftoppm -png -r " + std::to_string(dpi) + " " + startup_test::Quote(pdf.string()) +
                                    " " + startup_test::Quote((folder / "page").string());
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Page> pages;
        for (const auto& item : fs::directory_iterator(folder)) {
            if (item.path().extension() != ".png") continue;
            const std::string bytes = startup_test::ReadText(item.path());
            const png::DecodedPng decoded =
                png::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            pages.push_back({int(decoded.width), int(decoded.height), decoded.rgb});
        }
        return pages;
    }
    // Skipping here keeps the fixture's test bodies from running; the PrintPageLayout test doesn't
    // use the fixture and runs without the tool.
    void SetUp() override {
        EditorTest::SetUp();
        if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
    }
    void Add(int width, int height, gdi::BYTE fill, int count = 1) {
        for (int k = 0; k < count; ++k) editor.Doc().AddBitmap(MakeEntry(width, height, fill));
        // One update after the loop, so 5000 entries don't cost 5000 refreshes.
        editor.Doc().UpdateAllViews(nullptr);
        editor.Doc().SetModifiedFlag(FALSE);
        ProcessEvents();
    }
};

}  // namespace

TEST(PrintPageLayout, RowsAtScreenScaleOrTheLargestScaleThatFits) {
    const std::vector<QSize> three(3, QSize(30, 10));
    PageLayout roomy = LayOutOnPage(three, QSizeF(75, 100));
    EXPECT_EQ(roomy.scale, 1.0);
    // Entries are 10 apart: two need 30 + 10 + 30 = 70 of the 75, a third would need 110, so it
    // starts a row at y = 10 + 10.
    EXPECT_EQ(roomy.places, (std::vector<QPoint>{{0, 0}, {40, 0}, {0, 20}}));
    // Two rows are 30 high: they fit 25 at 5/6, before one row of three would.
    PageLayout low = LayOutOnPage(three, QSizeF(75, 25));
    EXPECT_NEAR(low.scale, 25.0 / 30.0, 1e-6);
    // Places are in unscaled units. At 5/6 the page is 90 units wide, still too narrow for 110, so
    // the rows break as before.
    EXPECT_EQ(low.places, roomy.places);
    // Wider than the page: scaled down to its width.
    PageLayout wide = LayOutOnPage({QSize(300, 10)}, QSizeF(75, 100));
    EXPECT_NEAR(wide.scale, 0.25, 1e-6);
    EXPECT_TRUE(LayOutOnPage({}, QSizeF(75, 100)).places.empty());
}

TEST_F(PrintLayout, AShortStripPrintsAtScreenScale) {
    Add(32, 20, 1);
    Add(16, 40, 2);
    Add(64, 8, 3);
    // At 96 dpi one entry pixel prints as one page pixel, so sizes and gaps compare directly, give
    // or take one for rounding.
    const auto pages = PrintAndRead(96);
    ASSERT_EQ(pages.size(), 1u);
    const auto areas = InkAreas(pages[0]);
    ASSERT_EQ(areas.size(), 3u);
    const std::pair<int, int> sizes[] = {{32, 20}, {16, 40}, {64, 8}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(areas[k].Width(), sizes[k].first, 1) << k;
        EXPECT_NEAR(areas[k].Height(), sizes[k].second, 1) << k;
        EXPECT_NEAR(areas[k].top, areas[0].top, 1) << "one row, top-aligned";
    }
    // Inclusive edges again: right 31 and left 42 leave 42 - 31 - 1 = 10 blank columns.
    EXPECT_NEAR(areas[1].left - areas[0].right - 1, 10, 1);
    EXPECT_NEAR(areas[2].left - areas[1].right - 1, 10, 1);
    // The entries' own colours.
    const Page& page = pages[0];
    // Half of the 32 x 20 entry in from its corner, away from the smoothed edges.
    const std::uint8_t* centre = &page.rgb[(std::size_t(areas[0].top + 10) * page.width + areas[0].left + 16) * 3];
    const gdi::DWORD want = Slot(1);
    EXPECT_NEAR(centre[0], int(want >> 16 & 0xFF), 2);
    EXPECT_NEAR(centre[1], int(want >> 8 & 0xFF), 2);
    EXPECT_NEAR(centre[2], int(want & 0xFF), 2);
}

TEST_F(PrintLayout, FiveThousandEntriesAllShowWholeOnTheOnePage) {
    Add(8, 8, 0, 5000);
    const auto pages = PrintAndRead(150);
    ASSERT_EQ(pages.size(), 1u);
    const auto areas = InkAreas(pages[0]);
    // The exact count shows that no entry is missing and that no two have run together.
    ASSERT_EQ(areas.size(), 5000u);
    // Each whole: all the same size and square.
    for (const Box& b : areas) {
        ASSERT_NEAR(b.Width(), areas[0].Width(), 1);
        ASSERT_NEAR(b.Height(), areas[0].Width(), 1);
    }
    EXPECT_GE(areas[0].Width(), 4);
    // Unscaled, 8 pixels would be 12.5 at 150 dpi, rounded to 13.
    EXPECT_LT(areas[0].Width(), int(std::lround(8 * 150 / 96.0)));  // scaled down
}

TEST_F(PrintLayout, AnEntryWiderThanThePageIsScaledDownWhole) {
    Add(3000, 30, 0);
    const auto pages = PrintAndRead(200);
    ASSERT_EQ(pages.size(), 1u);
    const auto areas = InkAreas(pages[0]);
    ASSERT_EQ(areas.size(), 1u);
    // Ink that stops short of the last column shows the entry was not cut off at the page's edge.
    EXPECT_LT(areas[0].right, pages[0].width - 1);
    // 3000 / 30 is 100. The printed height is only a few pixels, so rounding it by one shifts the
    // ratio noticeably, hence the wide tolerance.
    EXPECT_NEAR(double(areas[0].Width()) / areas[0].Height(), 100.0, 10.0);
}
