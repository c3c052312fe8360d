// Getting around the strip in the running editor, with the input Qt really
// delivers: quick clicks as xcb sends them, keys, wheel and touchpad events,
// the scroll bar's thumb dragged past 16-bit positions, new entries coming
// into view, and the frame that marks the selection on the screen.
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <QTimer>

#include <fstream>

#include "library/BmpWriter.h"
#include "platform/qt/QtClipboard.h"
#include "tests/support/editor_app.h"

using namespace zebtest;

namespace {

class ViewInput : public EditorTest {
protected:
    CZEBkitView& View() { return editor.View(); }
    QScrollBar* Bar(Qt::Orientation o) {
        return o == Qt::Horizontal ? editor.ViewWidget()->horizontalScrollBar() : editor.ViewWidget()->verticalScrollBar();
    }
    LONG X() { return View().GetScrollPosition().x; }
    LONG Y() { return View().GetScrollPosition().y; }
    LONG MaxX() { return View().GetTotalSize().cx - View().GetViewSize().cx; }
    LONG Width() { return View().GetViewSize().cx; }
    // A library of n entries of w x h, shown from its left end.
    void Library(int n, int w, int h) {
        editor.AddEntries(std::vector<gdi::SIZE>(std::size_t(n), gdi::SIZE{w, h}));
        View().ScrollToPosition(POINT{0, 0});
        ProcessEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(editor.ViewWidget(), key, mods);
        ProcessEvents();
    }
    // A wheel event as Qt delivers one, to the viewport unless told otherwise.
    void Wheel(QPoint turn, QPoint pixels = {}, Qt::KeyboardModifiers mods = {}, QWidget* to = nullptr) {
        QWidget* target = to ? to : editor.Viewport();
        const QPointF at(target->width() / 2, target->height() / 2);
        QWheelEvent e(at, target->mapToGlobal(at), pixels, turn, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        ProcessEvents();
    }
    QImage Shown() { return editor.Viewport()->grab().toImage(); }
    static gdi::DWORD At(const QImage& image, int x, int y) { return gdi::DWORD(image.pixel(x, y) & 0xFFFFFF); }
};

// ---- Quick clicks ----------------------------------------------------------

// Clicks on B of A, B, C, each quick after the one before: the second of a
// pair is a double-click and changes nothing, the third is an ordinary press.
struct QuickClicks {
    int clicks;
    bool selected;
};
constexpr QuickClicks kQuickClicks[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, true}};

// The events exactly as Qt on xcb delivers them to the widget: press,
// release, double-click, release, press, release, ...
TEST_F(ViewInput, QuickClicksInTheOrderXcbDeliversThem) {
    editor.AddEntries(ABC());
    QWidget* viewport = editor.Viewport();
    const QPoint onB(52, 10);
    const ulong gap = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) / 5;
    ulong clock = 5'000'000;
    auto send = [&](QEvent::Type type) {
        clock += gap;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, onB, viewport->mapToGlobal(onB), Qt::LeftButton, held, Qt::NoModifier);
        e.setTimestamp(clock);
        QApplication::sendEvent(viewport, &e);
    };
    for (const QuickClicks& c : kQuickClicks) {
        SCOPED_TRACE(testing::Message() << c.clicks << " quick clicks");
        View().m_nSelected = -1;
        clock += 10'000;  // well apart from the clicks before
        for (int k = 0; k < c.clicks; ++k) {
            send(k % 2 == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress);
            send(QEvent::MouseButtonRelease);
        }
        EXPECT_EQ(View().m_nSelected == 1, c.selected);
        EXPECT_EQ(Order(editor.Doc()), "ABC");
    }
}

// Records the mouse events a widget receives, as letters: P, R, D.
class MouseLog : public QObject {
public:
    std::string events;
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress: events += 'P'; break;
        case QEvent::MouseButtonRelease: events += 'R'; break;
        case QEvent::MouseButtonDblClick: events += 'D'; break;
        default: break;
        }
        return false;
    }
};

// The same clicks given to Qt where the platform plugin gives them, so that
// Qt itself decides which press makes a double-click.
TEST_F(ViewInput, QuickClicksThroughQtsOwnDoubleClickDetection) {
    editor.AddEntries(ABC());
    QWindow* window = editor.Window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QWidget* viewport = editor.Viewport();
    const QPointF local = viewport->mapTo(editor.Window(), QPoint(52, 10));
    const QPointF global = viewport->mapToGlobal(QPoint(52, 10));
    const int gap = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 5;
    int clock = 7'000'000;
    MouseLog log;
    viewport->installEventFilter(&log);
    for (const QuickClicks& c : kQuickClicks) {
        SCOPED_TRACE(testing::Message() << c.clicks << " quick clicks");
        View().m_nSelected = -1;
        log.events.clear();
        clock += 10'000;
        std::string expected;
        for (int k = 0; k < c.clicks; ++k) {
            qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                                clock += gap);
            qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                                clock += gap);
            expected += k % 2 == 1 ? "DR" : "PR";
        }
        ProcessEvents();
        EXPECT_EQ(log.events, expected) << "what Qt delivers to the widget";
        EXPECT_EQ(View().m_nSelected == 1, c.selected);
    }
    viewport->removeEventFilter(&log);
}

// ---- The scroll bar's whole position ---------------------------------------

// The thumb's rectangle as the bar's style lays it out.
QRect Thumb(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// 5000 entries of 32 x 32 make a strip of 210,000 pixels: the thumb dragged
// with the mouse goes where it is dragged, past 65535, and stays there.
TEST_F(ViewInput, DraggingTheThumbReachesTheWholeStrip) {
    Library(5000, 32, 32);
    ASSERT_EQ(View().GetTotalSize().cx, 210'000);
    QScrollBar* bar = Bar(Qt::Horizontal);
    ASSERT_TRUE(bar->isVisible());

    struct Drag {
        const char* name;
        double to;  // where the thumb's centre is dragged, as a fraction of the bar's width
    };
    for (const Drag& d : {Drag{"to the middle", 0.5}, Drag{"past the right end", 1.2}, Drag{"back to 3/4", 0.75}}) {
        SCOPED_TRACE(d.name);
        const QPoint from = Thumb(bar).center();
        const QPoint to(int(bar->width() * d.to), from.y());
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(bar, from + (to - from) * step / 4);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        ProcessEvents();
        EXPECT_EQ(bar->value(), X()) << "the thumb stays where the view is";
        if (d.to > 1) EXPECT_EQ(X(), MaxX());
        else EXPECT_NEAR(double(X()) / MaxX(), d.to, 0.1);
        EXPECT_GT(X(), 65535);
    }

    // At the right end the screen shows the last entry (its fill is 5000 mod 256).
    QTest::mousePress(bar, Qt::LeftButton, {}, Thumb(bar).center());
    QTest::mouseMove(bar, QPoint(bar->width() * 2, Thumb(bar).center().y()));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() * 2, Thumb(bar).center().y()));
    ProcessEvents();
    ASSERT_EQ(X(), MaxX());
    const QImage shown = Shown();
    EXPECT_EQ(At(shown, Width() - 1, 20), Slot(gdi::BYTE(5000)));
    EXPECT_EQ(At(shown, Width() - 32, 41), Slot(gdi::BYTE(5000)));
    EXPECT_EQ(At(shown, Width() - 33, 20), kWhite);
    EXPECT_EQ(At(shown, Width() - 43, 20), Slot(gdi::BYTE(4999)));
}

// The bar's arrows, page areas and ends keep their steps (a line of 2100 and
// a page of 21,000 pixels here) beyond 65535 as well.
TEST_F(ViewInput, BarActionsBeyondSixteenBits) {
    Library(5000, 32, 32);
    QScrollBar* bar = Bar(Qt::Horizontal);
    struct Action {
        QAbstractSlider::SliderAction action;
        LONG from, to;
    };
    const Action cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, 100'000, 102'100},
        {QAbstractSlider::SliderSingleStepSub, 100'000, 97'900},
        {QAbstractSlider::SliderPageStepAdd, 100'000, 121'000},
        {QAbstractSlider::SliderPageStepSub, 100'000, 79'000},
        {QAbstractSlider::SliderToMinimum, 100'000, 0},
        {QAbstractSlider::SliderToMaximum, 100'000, -1},  // -1: the end
    };
    for (const Action& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << int(c.action));
        View().ScrollToPosition(POINT{c.from, 0});
        ASSERT_EQ(bar->value(), c.from);
        bar->triggerAction(c.action);
        ProcessEvents();
        EXPECT_EQ(X(), c.to < 0 ? MaxX() : c.to);
        EXPECT_EQ(bar->value(), X());
    }
}

// ---- Keys ------------------------------------------------------------------

TEST_F(ViewInput, KeysMoveTheView) {
    Library(5000, 32, 32);
    const LONG line = CScrollView::kScreenLine;
    struct KeyCase {
        Qt::Key key;
        LONG from;
        LONG to;  // -1: the right end
    };
    const LONG w = Width();
    const KeyCase cases[] = {
        {Qt::Key_End, 0, -1},        {Qt::Key_Home, 150'000, 0},    {Qt::Key_Right, 100'000, 100'000 + line},
        {Qt::Key_Left, 100'000, 100'000 - line}, {Qt::Key_Left, 5, 0},  {Qt::Key_PageDown, 100'000, 100'000 + w},
        {Qt::Key_PageUp, 100'000, 100'000 - w},  {Qt::Key_PageUp, 7, 0},  {Qt::Key_Up, 100'000, 100'000},
        {Qt::Key_Down, 100'000, 100'000},  // nothing to scroll vertically
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << std::dec << " from " << c.from);
        View().ScrollToPosition(POINT{c.from, 0});
        Key(c.key);
        EXPECT_EQ(X(), c.to < 0 ? MaxX() : c.to);
        EXPECT_EQ(Y(), 0);
        EXPECT_EQ(Bar(Qt::Horizontal)->value(), X());
    }

    // End shows the last entry on the screen, Home the first.
    Key(Qt::Key_End);
    QImage shown = Shown();
    EXPECT_EQ(At(shown, Width() - 16, 20), Slot(gdi::BYTE(5000)));
    EXPECT_EQ(At(shown, Width() - 33, 20), kWhite);
    Key(Qt::Key_Home);
    shown = Shown();
    EXPECT_EQ(At(shown, 10, 10), Slot(1));
    EXPECT_EQ(At(shown, 9, 10), kWhite);
    EXPECT_EQ(At(shown, 52, 41), Slot(2));
}

TEST_F(ViewInput, UpAndDownScrollATallStrip) {
    Library(40, 64, 3000);
    ASSERT_TRUE(View().IsScrollBarShown(SB_VERT));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Y(), 2 * CScrollView::kScreenLine);
    Key(Qt::Key_Up);
    EXPECT_EQ(Y(), CScrollView::kScreenLine);
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(Bar(Qt::Vertical)->value(), Y());
}

// Only Delete changes the library, and only it and Escape the selection;
// every other key leaves both as they were, and the library unmodified.
TEST_F(ViewInput, NoKeyButDeleteAndEscapeChangesTheLibraryOrTheSelection) {
    Library(300, 32, 32);
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(52, 10));
    ASSERT_EQ(View().m_nSelected, 1);
    const std::string before = Order(editor.Doc());
    const Qt::Key keys[] = {Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,        Qt::Key_Down,   Qt::Key_PageUp,
                            Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,      Qt::Key_Space,  Qt::Key_Return,
                            Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_A,      Qt::Key_F2};
    for (Qt::Key key : keys) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << key);
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
            Key(key, mods);
            EXPECT_EQ(View().m_nSelected, 1);
            EXPECT_EQ(Order(editor.Doc()), before);
            EXPECT_FALSE(editor.Doc().IsModified());
        }
    }
    Key(Qt::Key_Escape);  // selects none, and changes nothing else
    EXPECT_EQ(View().m_nSelected, -1);
    EXPECT_EQ(Order(editor.Doc()), before);
    EXPECT_FALSE(editor.Doc().IsModified());
    View().ScrollToPosition(POINT{0, 0});  // the keys above moved the view
    ProcessEvents();
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(52, 10), 500);
    ASSERT_EQ(View().m_nSelected, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(View().m_nSelected, -1);
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 299);
}

// ---- Wheel and touchpad ------------------------------------------------------

// One notch moves the strip by the same screen distance, the desktop's lines,
// in a library of three entries and in one of 5000.
TEST_F(ViewInput, AWheelNotchMovesTheSameDistanceInAnyLibrary) {
    const LONG notch = QApplication::wheelScrollLines() * CScrollView::kScreenLine;
    struct Lib {
        const char* name;
        int count, width;
    };
    for (const Lib& lib : {Lib{"3 entries", 3, 600}, Lib{"5000 entries", 5000, 32}}) {
        SCOPED_TRACE(lib.name);
        editor.Reset();
        Library(lib.count, lib.width, 32);
        ASSERT_GT(MaxX(), 4 * notch);
        View().ScrollToPosition(POINT{2 * notch, 0});
        const QImage before = Shown();
        Wheel(QPoint(0, -120));  // a notch towards the user: further right, as there is no vertical range
        EXPECT_EQ(X(), 3 * notch);
        EXPECT_EQ(Bar(Qt::Horizontal)->value(), X());
        // The screen moved by exactly that much.
        const QImage after = Shown();
        for (int x = 0; x + notch < after.width(); x += 7)
            ASSERT_EQ(At(after, x, 20), At(before, x + notch, 20)) << "at x " << x;
        Wheel(QPoint(0, 120));
        EXPECT_EQ(X(), 2 * notch);
    }
}

struct WheelCase {
    const char* name;
    QPoint turn, pixels;
    Qt::KeyboardModifiers mods;
    bool overHorizontalBar;
    LONG dx, dy;  // in units: notch n, pixel p, window w (see below)
};

// In a strip that scrolls both ways (tall entries): which way each movement goes.
TEST_F(ViewInput, WheelAndTouchpadMovements) {
    Library(60, 64, 3000);
    ASSERT_TRUE(View().IsScrollBarShown(SB_HORZ));
    ASSERT_TRUE(View().IsScrollBarShown(SB_VERT));
    const LONG n = QApplication::wheelScrollLines() * CScrollView::kScreenLine;
    const LONG w = Width();
    const WheelCase cases[] = {
        {"vertical notch down", {0, -120}, {}, {}, false, 0, n},
        {"vertical notch up", {0, 120}, {}, {}, false, 0, -n},
        {"horizontal wheel right", {-120, 0}, {}, {}, false, n, 0},
        {"horizontal wheel left", {120, 0}, {}, {}, false, -n, 0},
        {"touchpad down 7 pixels", {0, -40}, {0, -7}, {}, false, 0, 7},
        {"touchpad sideways and up", {-30, 15}, {-5, 3}, {}, false, 5, -3},
        {"vertical notch over the horizontal bar", {0, -120}, {}, {}, true, n, 0},
        {"ctrl: a window's width per notch", {-120, 0}, {}, Qt::ControlModifier, false, w, 0},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        View().ScrollToPosition(POINT{1000, 1000});
        Wheel(c.turn, c.pixels, c.mods, c.overHorizontalBar ? Bar(Qt::Horizontal) : nullptr);
        EXPECT_EQ(X(), 1000 + c.dx);
        EXPECT_EQ(Y(), 1000 + c.dy);
        EXPECT_EQ(Bar(Qt::Horizontal)->value(), X());
        EXPECT_EQ(Bar(Qt::Vertical)->value(), Y());
    }

    // A fine wheel: eight turns of an eighth of a notch move as one notch does.
    View().ScrollToPosition(POINT{1000, 1000});
    for (int k = 0; k < 8; ++k) Wheel(QPoint(0, -15));
    EXPECT_EQ(Y(), 1000 + n);
}

// ---- New entries come into view ----------------------------------------------

class ViewInputClipboard : public ViewInput {
protected:
    void SetUp() override {
        ViewInput::SetUp();
        InstallQtClipboard();
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0));
        QGuiApplication::clipboard()->setImage(image);
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        ViewInput::TearDown();
    }
};

// A paste scrolls only as far as needed for the new last entry to show.
TEST_F(ViewInputClipboard, APastedEntryComesIntoView) {
    struct Case {
        const char* name;
        int count, height;
        POINT from;
        bool scrolls;
    };
    const Case cases[] = {
        {"short strip: no scrolling", 3, 32, {0, 0}, false},
        {"long strip seen from its start", 300, 32, {0, 0}, true},
        {"long strip seen from its end", 300, 32, {1'000'000, 0}, true},
        {"tall strip scrolled down", 300, 3000, {0, 2000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        Library(c.count, 32, c.height);
        View().ScrollToPosition(c.from);
        const POINT before = View().GetScrollPosition();
        QTest::keyClick(editor.ViewWidget(), Qt::Key_V, Qt::ControlModifier);
        ProcessEvents();
        ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), c.count + 1);
        if (!c.scrolls) {
            EXPECT_EQ(X(), before.x);
            EXPECT_EQ(Y(), before.y);
        } else {
            EXPECT_EQ(X(), MaxX());        // the new entry's right edge at the window's
            EXPECT_LE(Y(), 10);            // its top (y 10) shows
            EXPECT_GE(Y() + View().GetViewSize().cy, 10 + 16);
        }
        // On the screen: the pasted black entry, 24 x 16, at the right place.
        const QImage shown = Shown();
        const LONG left = View().GetTotalSize().cx - 24 - X();
        EXPECT_EQ(At(shown, left, 10 - Y()), 0u);
        EXPECT_EQ(At(shown, left + 23, 25 - Y()), 0u);
        EXPECT_EQ(At(shown, left - 1, 10 - Y()), kWhite);
    }
}

// An import scrolls the same way; opening a library does not.
TEST_F(ViewInput, AnImportedEntryComesIntoView) {
    Library(300, 32, 32);
    std::vector<bmp::Rgb> colours(256);
    const std::vector<std::uint8_t> pixels(8 * 8, 0);
    const auto bytes = bmp::EncodeBmp8(8, 8, pixels, 8, std::span<const bmp::Rgb, 256>(colours.data(), 256));
    const auto path = editor.Folder() / "import-8x8.bmp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    prompts.AnswerFile(path.string());
    QTest::keyClick(editor.ViewWidget(), Qt::Key_I, Qt::ControlModifier);
    ProcessEvents();
    ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 301);
    EXPECT_EQ(X(), MaxX());

    const CString saved = (editor.Folder() / "import-then-open.zeb").string();
    prompts.AnswerFile(saved);
    editor.Frame().OnMenuCommand(ID_FILE_SAVE_AS);
    ProcessEvents();
    editor.Reset();
    prompts.AnswerFile(saved);
    editor.Frame().OnMenuCommand(ID_FILE_OPEN);
    ProcessEvents();
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 301);
    EXPECT_EQ(X(), 0) << "an opened library shows from its start";
}

// ---- The selection frame -----------------------------------------------------

// Entries of mid grey and black look unchanged or vanish when inverted; the
// dotted frame two pixels outside marks them. Nothing else changes.
TEST_F(ViewInput, TheSelectionIsVisiblyMarked) {
    gdi::LOGPALETTE lp;
    lp.palNumEntries = 3;
    lp.palPalEntry[1] = {128, 128, 128, 0};
    lp.palPalEntry[2] = {0, 0, 0, 0};
    ASSERT_TRUE(editor.Doc().m_palette.CreatePalette(&lp));
    editor.AddEntries({{32, 20}, {16, 40}});  // fills 1 (grey) and 2 (black), at x 10 and 52
    const QImage plain = Shown();
    ASSERT_EQ(At(plain, 10, 10), 0x808080u);
    ASSERT_EQ(At(plain, 52, 10), 0x000000u);

    struct Entry {
        const char* name;
        QPoint at;
        QRect rect;
    };
    for (const Entry& e : {Entry{"grey", {10, 10}, QRect(10, 10, 32, 20)}, Entry{"black", {52, 10}, QRect(52, 10, 16, 40)}}) {
        SCOPED_TRACE(e.name);
        View().m_nSelected = -1;
        QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, e.at);
        ProcessEvents();
        ASSERT_NE(View().m_nSelected, -1);
        const QImage marked = Shown();
        const QRect ring = e.rect.adjusted(-2, -2, 2, 2);  // the frame's pixels lie on its border
        int dots = 0;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x) {
                const gdi::DWORD was = At(plain, x, y), is = At(marked, x, y);
                const bool onRing = ring.contains(x, y) && !ring.adjusted(1, 1, -1, -1).contains(x, y);
                if (e.rect.contains(x, y)) {
                    ASSERT_EQ(is, was ^ kWhite) << "inverted at " << x << "," << y;
                } else if (onRing) {
                    // Every other pixel a black dot, like a focus rectangle.
                    ASSERT_EQ(is, (x + y) % 2 == 0 ? 0u : kWhite) << "frame at " << x << "," << y;
                    dots += is == 0;
                } else {
                    ASSERT_EQ(is, was) << "unchanged at " << x << "," << y;
                }
            }
        EXPECT_GT(dots, ring.width() + ring.height() - 4);
    }

    // Scrolled by an odd amount, the frame moves with the strip.
    editor.AddEntries(std::vector<gdi::SIZE>(40, gdi::SIZE{32, 20}));
    View().m_nSelected = 1;
    View().ScrollToPosition(POINT{3, 0});
    View().Invalidate(TRUE);
    const QImage scrolled = Shown();
    EXPECT_EQ(At(scrolled, 50 - 3, 8), 0u);  // strip (50, 8): 50 + 8 is even
    EXPECT_EQ(At(scrolled, 51 - 3, 8), kWhite);
}

// ---- Presses that move the pointer ---------------------------------------

// A press on an entry, the pointer moved with the button held, the release:
// short of the desktop's drag distance, wherever a press moves entries or
// has Ctrl or Shift, and after a key while the button is held, it is the
// click it always was and no drag begins (one that did would stay up here;
// it is cancelled and counted as wrong).
struct PressAndMove {
    const char* name;
    std::vector<int> selected;  // before the press
    QPoint at;
    int by;  // along both axes together, in drag distances, rounded down
    bool beyond;
    Qt::KeyboardModifiers mods;
    const char* order;
    std::vector<int> after;
    Qt::Key keyWhileHeld = Qt::Key_unknown;
};

TEST_F(ViewInput, PressesThatMoveThePointerStayClicks) {
    const int distance = QApplication::startDragDistance();
    ASSERT_GT(distance, 2);
    // A at x 10, B at 52, C at 78, D at 152, all from y 10.
    const PressAndMove cases[] = {
        {"selected, moved short", {0}, {12, 12}, 1, false, {}, "ABCD", {}},
        {"unselected, moved short", {}, {54, 12}, 1, false, {}, "ABCD", {1}},
        {"moves A onto C, moved far", {0}, {80, 12}, 3, true, {}, "BCAD", {}},
        {"moves A and B onto D, moved far", {0, 1}, {154, 12}, 3, true, {}, "CDAB", {}},
        {"Ctrl on a selected one, moved far", {0, 2}, {80, 12}, 3, true, Qt::ControlModifier, "ABCD", {0}},
        {"Shift from A, moved far", {0}, {54, 12}, 3, true, Qt::ShiftModifier, "ABCD", {0, 1}},
        {"in a gap, moved far", {1}, {45, 12}, 3, true, {}, "ABCD", {1}},
        {"selected, Escape, moved far", {0}, {12, 12}, 3, true, {}, "ABCD", {}, Qt::Key_Escape},
    };
    for (const PressAndMove& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        editor.AddEntries(ABCD());
        // Selected by Ctrl+clicks: the last one is where a Shift+click starts.
        for (int k : c.selected)
            QTest::mouseClick(editor.Viewport(), Qt::LeftButton, Qt::ControlModifier,
                              QPoint(int(View().GetStripLayout().GetEntryRect(k).left) + 1, 12), 500);
        ASSERT_EQ(View().GetSelection(), c.selected);
        bool dragged = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (editor.Viewport()->findChild<QDrag*>()) {
                dragged = true;
                QDrag::cancel();
            }
        });
        watch.start(20);
        const int step = c.beyond ? c.by * distance : distance - 1;
        const QPoint to = c.at + QPoint(step / 2 + step % 2, step / 2);
        QTest::mousePress(editor.Viewport(), Qt::LeftButton, c.mods, c.at, 500);
        if (c.keyWhileHeld != Qt::Key_unknown) QTest::keyClick(editor.ViewWidget(), c.keyWhileHeld);
        QTest::mouseMove(editor.Viewport(), c.at + QPoint(1, 0));
        QTest::mouseMove(editor.Viewport(), to);
        QTest::mouseRelease(editor.Viewport(), Qt::LeftButton, c.mods, to);
        ProcessEvents();
        EXPECT_FALSE(dragged);
        EXPECT_EQ(Order(editor.Doc()), c.order);
        EXPECT_EQ(View().GetSelection(), c.after);
    }
}

}  // namespace
