// The strip layout: where entries go, the entry at a point, the first entry
// an area meets, the extent; and the cached layout of a document, which must
// follow every change to the entry list.
#include <functional>
#include <limits>

#include "tests/support/library_test.h"
#include "view/StripLayout.h"

namespace {

StripLayout LayoutOf(const std::vector<gdi::SIZE>& sizes) {
    StripLayout layout;
    for (gdi::SIZE s : sizes) layout.Append(s);
    return layout;
}

// A (32 x 20) at x 10..41, B (16 x 40) at 52..67, C (64 x 8) at 78..141; all from y 10.
const std::vector<gdi::SIZE> kABC = {{32, 20}, {16, 40}, {64, 8}};

TEST(StripLayout, EntriesGoSideBySideAfterTheSpacing) {
    const StripLayout layout = LayoutOf(kABC);
    const std::int64_t lefts[] = {10, 52, 78};
    for (int k = 0; k < 3; ++k) {
        const StripRect r = layout.GetEntryRect(k);
        EXPECT_EQ(r.left, lefts[k]);
        EXPECT_EQ(r.top, 10);
        EXPECT_EQ(r.right - r.left, kABC[k].cx);
        EXPECT_EQ(r.bottom - r.top, kABC[k].cy);
    }
    EXPECT_EQ(layout.GetNextLeft(), 152);
    EXPECT_EQ(StripLayout().GetNextLeft(), 10);
}

TEST(StripLayout, EntryAtAPoint) {
    const StripLayout layout = LayoutOf(kABC);
    struct Case { std::int64_t x, y; std::ptrdiff_t entry; };
    const Case cases[] = {
        {10, 10, 0},  {41, 29, 0},   {42, 10, -1},  {9, 10, -1},   {10, 9, -1},  {10, 30, -1},
        {51, 20, -1}, {52, 49, 1},   {67, 10, 1},   {52, 50, -1},  {78, 17, 2},  {141, 10, 2},
        {78, 18, -1}, {142, 10, -1}, {5000, 10, -1}, {-5, 10, -1}, {20, -1, -1}, {0, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(layout.EntryAt(c.x, c.y), c.entry) << c.x << "," << c.y;
    EXPECT_EQ(StripLayout().EntryAt(10, 10), -1);
}

TEST(StripLayout, FirstEntryEndingAfterAndThoseWithinAWidth) {
    const StripLayout layout = LayoutOf(kABC);
    struct Case { std::int64_t x; std::ptrdiff_t first, within; };
    const Case cases[] = {
        {-100, 0, 1}, {0, 0, 1},  {41, 0, 1}, {42, 1, 1}, {67, 1, 1},
        {68, 2, 2},   {141, 2, 2}, {142, 3, 3}, {1000, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.FirstEndingAfter(c.x), c.first) << c.x;
        EXPECT_EQ(layout.CountWithin(c.x), c.within) << c.x;
    }
    EXPECT_EQ(StripLayout().FirstEndingAfter(0), 0);
    EXPECT_EQ(StripLayout().CountWithin(1000), 0);
}

TEST(StripLayout, Extent) {
    const StripLayout layout = LayoutOf(kABC);
    EXPECT_EQ(layout.GetExtent().cx, 142);
    EXPECT_EQ(layout.GetExtent().cy, 50);
    EXPECT_EQ(layout.GetTallest(1), 20);
    EXPECT_EQ(layout.GetTallest(2), 40);
    EXPECT_EQ(StripLayout().GetExtent().cx, 0);
    EXPECT_EQ(StripLayout().GetExtent().cy, 10);
}

// 65535 entries of 40000 pixels reach past 2^31: positions stay exact, the
// extent saturates.
TEST(StripLayout, PositionsBeyondDrawingCoordinates) {
    StripLayout layout;
    for (int k = 0; k < 65535; ++k) layout.Append({40000, 1 + k % 3});
    const std::int64_t last = 10 + std::int64_t(65534) * 40010;
    EXPECT_EQ(layout.GetEntryRect(65534).left, last);
    EXPECT_EQ(layout.EntryAt(last + 39999, 10), 65534);
    EXPECT_EQ(layout.EntryAt(last - 1, 10), -1);
    EXPECT_EQ(layout.FirstEndingAfter(last), 65534);
    EXPECT_EQ(layout.GetExtent().cx, std::numeric_limits<gdi::LONG>::max());
    EXPECT_EQ(layout.GetExtent().cy, 13);
}

// The cached layout of a document is the one made afresh from its entries
// after every operation that changes the list, undo, redo, load and emptying
// included.
class DocumentStripLayout : public zebtest::LibraryTest {
protected:
    StripLayout Fresh() {
        StripLayout layout;
        for (std::ptrdiff_t k = 0; k < doc.m_bitmaps.GetSize(); ++k) {
            gdi::BITMAP bm{};
            doc.m_bitmaps[k]->GetBitmap(&bm);
            layout.Append({bm.bmWidth, bm.bmHeight});
        }
        return layout;
    }
    void Add(int width, int height) { doc.AddBitmap(zebtest::MakePatternEntry(width, height)); }
    CZEBkitDoc doc;
    StripLayoutCache cache;
};

TEST_F(DocumentStripLayout, FollowsEveryChangeToTheList) {
    const zebtest::Bytes file = zebtest::FileBuilder()
                                    .Header()
                                    .Word(2)
                                    .Entry(3, 2, zebtest::FileBuilder::PatternColumns(3, 2))
                                    .Entry(9, 4, zebtest::FileBuilder::PatternColumns(9, 4))
                                    .bytes;
    struct Step { const char* name; std::function<void()> change; };
    const Step steps[] = {
        {"add", [&] { Add(30, 5); }},
        {"add more", [&] { Add(7, 9); Add(12, 3); Add(21, 4); }},
        {"move forward", [&] { doc.MoveBitmap(0, 3); }},
        {"move back", [&] { doc.MoveBitmap(2, 0); }},
        {"remove", [&] { doc.RemoveBitmap(1); }},
        {"detach", [&] { gdi::DeleteObject(doc.DetachBitmap(0)); }},
        {"undoable move", [&] { CZEBkitDoc::UndoableEdit edit(doc); doc.MoveBitmap(0, 1); }},
        {"undo the move", [&] { doc.OnEditUndo(); }},
        {"redo the move", [&] { doc.OnEditRedo(); }},
        {"undoable remove", [&] { CZEBkitDoc::UndoableEdit edit(doc); doc.RemoveBitmap(0); }},
        {"undo the remove", [&] { doc.OnEditUndo(); }},
        {"undoable detach", [&] { CZEBkitDoc::UndoableEdit edit(doc); gdi::DeleteObject(doc.DetachBitmap(1)); }},
        {"undo the detach", [&] { doc.OnEditUndo(); }},
        {"redo the detach", [&] { doc.OnEditRedo(); }},
        {"undoable add", [&] { CZEBkitDoc::UndoableEdit edit(doc); Add(5, 50); }},
        {"undo the add", [&] { doc.OnEditUndo(); }},
        {"load onto the entries", [&] { zebtest::LoadFromBytes(doc, file); }},
        {"empty", [&] { doc.DeleteContents(); }},
        {"load", [&] { zebtest::LoadFromBytes(doc, file); }},
        {"new", [&] { doc.OnNewDocument(); }},
        {"add to the new one", [&] { Add(4, 4); }},
    };
    Add(10, 10);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        cache.Get(doc);  // made before the change, so a stale one would show
        step.change();
        EXPECT_TRUE(cache.Get(doc) == Fresh());
        EXPECT_EQ(doc.GetLibraryExtent(10, 10).cx, Fresh().GetExtent().cx);
    }
    doc.DeleteContents();
}

// A view can be moved to another document whose list has as many entries
// and has changed as often: the layout is still that document's own.
using StripLayoutCacheTest = zebtest::LibraryTest;

TEST_F(StripLayoutCacheTest, AnotherDocumentIsNeverTakenForTheFirst) {
    CZEBkitDoc first, second;
    first.AddBitmap(zebtest::MakePatternEntry(4, 4));
    second.AddBitmap(zebtest::MakePatternEntry(9, 2));
    StripLayoutCache cache;
    EXPECT_EQ(cache.Get(first).GetEntrySize(0).cx, 4);
    EXPECT_EQ(cache.Get(second).GetEntrySize(0).cx, 9);
    EXPECT_EQ(cache.Get(first).GetEntrySize(0).cx, 4);
    first.DeleteContents();
    second.DeleteContents();
}

}  // namespace
