// The strip view on its own: layout, scroll sizes, painting, the selection
// state machine, hit tests, reordering and deletion.
#include "tests/support/strip_view.h"

using namespace zebtest;

namespace {

struct ExtentCase {
    const char* name;
    std::vector<gdi::SIZE> sizes;
    gdi::SIZE total, page, line;
};

TEST(EditorStripExtent, FollowsTheEntries) {
    const ExtentCase cases[] = {
        {"empty", {}, {0, 10}, {0, 1}, {0, 0}},
        {"one entry", {{32, 20}}, {42, 30}, {4, 3}, {0, 0}},
        {"A B C", ABC(), {142, 50}, {14, 5}, {1, 0}},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Strip strip(c.sizes);
        EXPECT_EQ(strip.view.GetTotalSize().cx, c.total.cx);
        EXPECT_EQ(strip.view.GetTotalSize().cy, c.total.cy);
        EXPECT_EQ(strip.view.GetPageSize().cx, c.page.cx);
        EXPECT_EQ(strip.view.GetPageSize().cy, c.page.cy);
        EXPECT_EQ(strip.view.GetLineSize().cx, c.line.cx);
        EXPECT_EQ(strip.view.GetLineSize().cy, c.line.cy);
        EXPECT_EQ(strip.view.GetMapMode(), MM_TEXT);
        // The window is larger than every strip here: no bars, no scrolling.
        EXPECT_FALSE(strip.view.IsScrollBarShown(SB_HORZ));
        EXPECT_FALSE(strip.view.IsScrollBarShown(SB_VERT));
        EXPECT_EQ(strip.view.GetScrollPosition().x, 0);
    }
}

TEST(EditorStripExtent, InitialUpdateReturnsToTheLeftEnd) {
    Strip strip(ABC(), RECT{0, 0, 40, 300});
    strip.view.ScrollToPosition(POINT{100, 0});
    ASSERT_EQ(strip.view.GetScrollPosition().x, 100);
    strip.view.OnInitialUpdate();
    EXPECT_EQ(strip.view.GetScrollPosition().x, 0);
    EXPECT_EQ(strip.view.GetTotalSize().cx, 142);
}

// Painting: entries at x = 10, 52, 78 on y = 10; the selected one inverted
// against the white background; nothing below a shorter entry.
TEST(EditorStripPaint, DrawsEachEntryAtItsPlace) {
    for (int selected : {-1, 1}) {
        SCOPED_TRACE(selected);
        Strip strip(ABC());
        strip.view.m_nSelected = selected;
        Surface s(strip.view.PaintSurface(RECT{0, 0, 400, 300}));
        ASSERT_EQ(s.Width(), 400);
        auto expect = [&](gdi::BYTE tag) { return tag == selected + 1 ? Inverted(tag) : Slot(tag); };
        // Corners of every entry, and the pixels just outside them.
        EXPECT_EQ(s.At(10, 10), expect(1));
        EXPECT_EQ(s.At(41, 29), expect(1));
        EXPECT_EQ(s.At(42, 10), kWhite);
        EXPECT_EQ(s.At(10, 30), kWhite);
        EXPECT_EQ(s.At(52, 10), expect(2));
        EXPECT_EQ(s.At(67, 49), expect(2));
        EXPECT_EQ(s.At(68, 49), kWhite);
        EXPECT_EQ(s.At(78, 10), expect(3));
        EXPECT_EQ(s.At(141, 17), expect(3));
        EXPECT_EQ(s.At(78, 18), kWhite);   // below the short entry C
        EXPECT_EQ(s.At(141, 49), kWhite);
        EXPECT_EQ(s.At(142, 10), kWhite);  // past the end
        EXPECT_EQ(s.At(9, 9), kWhite);     // the margins
        EXPECT_EQ(s.At(20, 5), kWhite);
    }
}

TEST(EditorStripPaint, AStaleSelectionHighlightsNothingUntilTheUpdateClearsIt) {
    Strip strip(ABC());
    strip.view.m_nSelected = 3;
    Surface s(strip.view.PaintSurface(RECT{0, 0, 400, 300}));
    EXPECT_EQ(s.At(10, 10), Slot(1));
    EXPECT_EQ(s.At(52, 10), Slot(2));
    EXPECT_EQ(s.At(78, 10), Slot(3));
    strip.doc.UpdateAllViews(nullptr);
    EXPECT_EQ(strip.view.m_nSelected, -1);

    Strip four(ABCD());
    four.view.m_nSelected = 3;
    four.doc.UpdateAllViews(nullptr);
    EXPECT_EQ(four.view.m_nSelected, 3);
    Surface s4(four.view.PaintSurface(RECT{0, 0, 400, 300}));
    EXPECT_EQ(s4.At(152, 10), Inverted(4));
}

TEST(EditorStripPaint, ScrolledViewShowsTheStripShifted) {
    Strip strip(ABC(), RECT{0, 0, 40, 300});
    strip.view.ScrollToPosition(POINT{100, 0});
    Surface s(strip.view.PaintSurface(RECT{0, 0, 40, 300}));
    // Strip x 100..141 is entry C, now at client x 0..41.
    EXPECT_EQ(s.At(0, 10), Slot(3));
    EXPECT_EQ(s.At(39, 17), Slot(3));
    EXPECT_EQ(s.At(0, 18), kWhite);
}

// Painting only part of the window gives the pixels of a full paint there:
// every one-pixel column, and areas that cut through entries and gaps.
TEST(EditorStripPaint, PartialRepaintMatchesAFullOne) {
    std::vector<gdi::SIZE> sizes;
    for (int k = 0; k < 40; ++k) sizes.push_back({8 + (k % 5) * 6, 6 + (k % 7) * 5});
    Strip strip(sizes, RECT{0, 0, 300, 80});
    strip.view.m_nSelected = 7;
    strip.view.ScrollToPosition(POINT{123, 0});
    const Surface full(strip.view.PaintSurface(RECT{0, 0, 300, 80}));
    std::vector<RECT> parts = {{37, 3, 91, 41}, {150, 12, 151, 13}, {5, 45, 295, 80}, {0, 0, 300, 10}};
    for (LONG x = 0; x < 300; ++x) parts.push_back({x, 0, x + 1, 80});
    for (const RECT& part : parts) {
        // A fresh view each time: the surface keeps what earlier paints left.
        Strip again(sizes, RECT{0, 0, 300, 80});
        again.view.m_nSelected = 7;
        again.view.ScrollToPosition(POINT{123, 0});
        const Surface partial(again.view.PaintSurface(part));
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                ASSERT_EQ(partial.At(x, y), full.At(x, y)) << "at " << x << "," << y;
    }
}

// The selection state machine: one row per transition, each from a fresh
// library A (32 x 20 at 10), B (16 x 40 at 52), C (64 x 8 at 78).
enum class Event { Press, Delete, ShiftDelete, OtherKey, Release, DoubleClick };
struct Transition {
    const char* name;
    int selected;  // before
    Event event;
    POINT at;      // client position of a press, release or double-click
    int next;      // selection after
    const char* order;
    bool repaint;
    bool modified;
};

constexpr POINT onA{10, 10}, onB{52, 49}, onC{78, 17}, onNothing{42, 10};

TEST(EditorSelection, StateMachine) {
    const Transition table[] = {
        {"none, press on an entry selects it", -1, Event::Press, onB, 1, "ABC", true, false},
        {"none, press on no entry", -1, Event::Press, onNothing, -1, "ABC", true, false},
        {"selected, press on itself deselects", 1, Event::Press, onB, -1, "ABC", true, false},
        {"selected, press on another moves", 0, Event::Press, onC, -1, "BCA", true, true},
        {"selected, press on no entry keeps it", 1, Event::Press, onNothing, 1, "ABC", true, false},
        {"stale selection, press moves nothing", 3, Event::Press, onA, -1, "ABC", true, false},
        {"none, Delete", -1, Event::Delete, {}, -1, "ABC", false, false},
        {"selected, Delete removes", 1, Event::Delete, {}, -1, "AC", true, true},
        {"selected, Shift+Delete removes", 0, Event::ShiftDelete, {}, -1, "BC", true, true},
        {"stale selection, Delete", 3, Event::Delete, {}, 3, "ABC", false, false},
        {"selected, another key", 1, Event::OtherKey, {}, 1, "ABC", false, false},
        {"selected, release", 1, Event::Release, onA, 1, "ABC", false, false},
        {"none, second press of a double-click", -1, Event::DoubleClick, onA, -1, "ABC", false, false},
        {"selected, second press of a double-click", 0, Event::DoubleClick, onA, 0, "ABC", false, false},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.name);
        Strip strip(ABC());
        strip.view.m_nSelected = t.selected;
        switch (t.event) {
        case Event::Press: strip.Press(t.at.x, t.at.y); break;
        case Event::Delete: strip.Key(VK_DELETE); break;
        case Event::ShiftDelete: strip.Key(VK_SHIFT), strip.Key(VK_DELETE); break;
        case Event::OtherKey: strip.Key('A'); break;
        case Event::Release: strip.Press(t.at.x, t.at.y, WM_LBUTTONUP); break;
        case Event::DoubleClick: strip.Press(t.at.x, t.at.y, WM_LBUTTONDBLCLK); break;
        }
        EXPECT_EQ(strip.view.m_nSelected, t.next);
        EXPECT_EQ(Order(strip.doc), t.order);
        EXPECT_EQ(strip.window->invalidations > 0, t.repaint);
        EXPECT_TRUE(strip.window->wholeAndErased);
        EXPECT_EQ(bool(strip.doc.IsModified()), t.modified);
    }
}

struct HitCase {
    POINT client;
    POINT scroll;
    int entry;  // -1: nothing
};

TEST(EditorSelection, HitTestOnTheStrip) {
    const HitCase cases[] = {
        {{10, 10}, {0, 0}, 0},   {{41, 29}, {0, 0}, 0},   {{42, 10}, {0, 0}, -1}, {{52, 49}, {0, 0}, 1},
        {{78, 17}, {0, 0}, 2},   {{78, 18}, {0, 0}, -1},  {{20, 5}, {0, 0}, -1},  {{142, 10}, {0, 0}, -1},
        {{9, 10}, {0, 0}, -1},   {{52, 50}, {0, 0}, -1},
        {{5, 12}, {100, 0}, 2},   // strip position (105, 12): inside C
        {{5, 18}, {100, 0}, -1},  // strip position (105, 18): below C
        {{12, 49}, {40, 0}, 1},   // strip position (52, 49): B's bottom-left pixel
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "client " << c.client.x << "," << c.client.y << " scrolled "
                                        << c.scroll.x);
        // A narrow window where the test scrolls, so that there is a range to scroll in.
        Strip strip(ABC(), c.scroll.x ? RECT{0, 0, 40, 300} : RECT{0, 0, 400, 300});
        strip.view.ScrollToPosition(c.scroll);
        ASSERT_EQ(strip.view.GetScrollPosition().x, c.scroll.x);
        strip.Press(c.client.x, c.client.y);
        EXPECT_EQ(strip.view.m_nSelected, c.entry);
    }
}

struct MoveCase {
    int first, second;  // entries pressed, in this order
    const char* order;
};

TEST(EditorSelection, PressingAnotherEntryMovesTheSelectedOneThere) {
    // Left edges in A, B, C, D: 10, 52, 78, 152.
    const POINT at[] = {{10, 10}, {52, 10}, {78, 10}, {152, 10}};
    const MoveCase cases[] = {{0, 2, "BCAD"}, {3, 1, "ADBC"}, {1, 2, "ACBD"}, {2, 2, "ABCD"}};
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.order);
        Strip strip(ABCD());
        strip.Press(at[c.first].x, at[c.first].y);
        ASSERT_EQ(strip.view.m_nSelected, c.first);
        strip.Press(at[c.second].x, at[c.second].y);
        EXPECT_EQ(Order(strip.doc), c.order);
        EXPECT_EQ(strip.view.m_nSelected, -1);
        // A move changes neither the extent nor the count.
        EXPECT_EQ(strip.view.GetTotalSize().cx, 172);
    }
}

TEST(EditorSelection, DeleteRemovesTheSelectedEntryOnce) {
    Strip strip(ABC());
    strip.Press(52, 10);
    ASSERT_EQ(strip.view.m_nSelected, 1);
    strip.window->invalidations = 0;
    strip.Key(VK_DELETE);
    EXPECT_EQ(Order(strip.doc), "AC");
    EXPECT_EQ(strip.view.m_nSelected, -1);
    EXPECT_EQ(strip.view.GetTotalSize().cx, 142 - 26);  // B's width + 10
    EXPECT_EQ(strip.view.GetTotalSize().cy, 30);        // C and A: 20 at most
    EXPECT_TRUE(strip.doc.IsModified());
    EXPECT_EQ(strip.window->invalidations, 1);

    strip.Key(VK_DELETE);
    EXPECT_EQ(Order(strip.doc), "AC");
    EXPECT_EQ(strip.window->invalidations, 1);
}

TEST(EditorSelection, AHeldDeleteKeyRemovesExactlyOneEntry) {
    Strip strip(ABCD());
    strip.Press(10, 10);
    strip.Key(VK_DELETE);
    for (int i = 0; i < 10; ++i) strip.Key(VK_DELETE, 1, true);
    strip.Key(VK_DELETE, 5, true);  // several repeats folded into one message
    EXPECT_EQ(Order(strip.doc), "BCD");
}

}  // namespace
