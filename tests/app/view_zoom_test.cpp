// Zoom and the status bar's account of the pointer in the running editor:
// keys, menu and Ctrl+wheel through Qt, the pixels the view shows enlarged,
// presses at every zoom, the zoom kept in the settings file.
#include <QWheelEvent>
#include <QtTest/QTest>

#include "library/LibraryColours.h"
#include "platform/desktop/ProfileStore.h"
#include "platform/qt/QtSurfaceImage.h"
#include "tests/support/editor_app.h"

using namespace zebtest;

namespace {

class ViewZoom : public EditorTest {
protected:
    void TearDown() override {
        View().SetZoom(1, POINT{0, 0});
        EditorTest::TearDown();
    }
    CZEBkitView& View() { return editor.View(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(editor.ViewWidget(), key, mods);
        ProcessEvents();
    }
    void CtrlWheel(QPoint at, int turn) {
        QWidget* target = editor.Viewport();
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        ProcessEvents();
    }
    QImage Shown() { return editor.Viewport()->grab().toImage(); }
    static gdi::DWORD At(const QImage& image, int x, int y) { return gdi::DWORD(image.pixel(x, y) & 0xFFFFFF); }
    CString ZoomPane() {
        editor.Frame().OnIdle();
        CStatusBar& bar = editor.Frame().m_wndStatusBar;
        return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_ZOOM));
    }
};

// Ctrl++ climbs the steps (Ctrl+= and the keypad's + do the same), Ctrl+-
// goes back one; at every step entry A (32 x 20, index 1) covers exactly its
// enlarged rectangle and a press inside B selects B.
TEST_F(ViewZoom, StepsKeysPixelsAndPresses) {
    editor.AddEntries(ABC());
    const int steps[] = {1, 2, 3, 4, 6, 8, 12, 16};
    for (int k = 0; k < 8; ++k) {
        const int z = steps[k];
        SCOPED_TRACE(z);
        ASSERT_EQ(View().GetZoom(), z);
        EXPECT_EQ(ZoomPane(), "Zoom " + std::to_string(z) + "\u00d7");
        EXPECT_EQ(View().GetTotalSize().cx, 142 * z);
        EXPECT_EQ(View().GetTotalSize().cy, 50 * z);
        View().ScrollToPosition(POINT{0, 0});  // a zoom by key keeps the window's centre
        ProcessEvents();
        if (42 * z <= editor.Viewport()->width() && 30 * z < editor.Viewport()->height()) {
            const QImage shown = Shown();
            EXPECT_EQ(At(shown, 10 * z, 10 * z), Slot(1));
            EXPECT_EQ(At(shown, 42 * z - 1, 30 * z - 1), Slot(1));
            EXPECT_EQ(At(shown, 42 * z, 10 * z), kWhite);
            EXPECT_EQ(At(shown, 10 * z - 1, 10 * z), kWhite);
            EXPECT_EQ(At(shown, 10 * z, 30 * z), kWhite);
            EXPECT_EQ(At(shown, 10 * z, 10 * z - 1), kWhite);
        }
        // B starts at (52, 10) unzoomed: its last pixel at this zoom, then the gap after it.
        View().m_nSelected = -1;
        const int bx = 68 * z - 1;
        if (bx < editor.Viewport()->width()) {
            QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(bx, 10 * z), 500);
            EXPECT_EQ(View().m_nSelected, 1);
            QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(bx + 1, 10 * z), 500);
            EXPECT_EQ(View().m_nSelected, 1);  // the gap hits nothing
        }
        EXPECT_EQ(Order(editor.Doc()), "ABC");
        const Qt::Key keys[] = {Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Plus};
        Key(keys[k % 3], keys[k % 3] == Qt::Key_Plus ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    }
    EXPECT_EQ(View().GetZoom(), 16);  // the last step stays
    Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(View().GetZoom(), 12);
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(View().GetZoom(), 1);
    Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(View().GetZoom(), 1);
}

// Entries whose every pixel differs from its neighbours, so a block drawn
// one pixel off, or a stored pixel left out, shows.
void AddPatternedEntries(CZEBkitDoc& doc) {
    const gdi::SIZE sizes[] = {{13, 30}, {7, 11}, {20, 25}, {9, 3}};
    for (const gdi::SIZE size : sizes) {
        const int width = int(size.cx), height = int(size.cy), stride = (width + 1) & ~1;
        std::vector<gdi::BYTE> bits(std::size_t(stride * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits[std::size_t(y * stride + x)] = gdi::BYTE(7 * x + 31 * y + 17 * doc.m_bitmaps.GetSize());
        doc.AddBitmap(gdi::CreateBitmap(width, height, 1, 8, bits.data()));
    }
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(FALSE);
}

// At every zoom the window shows the picture at 1x enlarged with hard pixels,
// each pixel an N x N block, the inverted entries and their dotted frames
// included, at a scroll position that cuts through blocks. Before each paint
// the surface is filled with another colour: a repaint of the whole window,
// and one of an odd part of it, must leave none of it.
TEST_F(ViewZoom, EnlargedPictureIsTheActualSizeOneScaledUp) {
    AddPatternedEntries(editor.Doc());
    View().SetSelection({1, 2});
    ProcessEvents();
    const QImage actual = Shown();  // the whole strip fits the window at 1x
    ASSERT_GE(actual.width(), 90);
    ASSERT_GE(actual.height(), 42);
    auto stale = [&] {
        const gdi::HBITMAP surface = View().PaintSurface(RECT{0, 0, 0, 0});
        gdi::BITMAP bm{};
        ASSERT_EQ(gdi::GetObject(surface, sizeof bm, &bm), int(sizeof bm));
        gdi::BYTE* bits = gdi::BitmapData(surface, true);
        for (std::size_t k = 0; k < std::size_t(bm.bmWidthBytes) * std::size_t(bm.bmHeight); ++k)
            bits[k] = gdi::BYTE(k % 4 == 3 ? 0 : 0x5A + k % 7);
    };
    for (const int zoom : {2, 3, 16}) {
        SCOPED_TRACE(zoom);
        View().SetZoom(zoom, POINT{0, 0});
        // Inside entry 0 (from x = 10) and below the strip's top (10).
        View().ScrollToPosition(POINT{LONG(12 * zoom + 3), LONG(11 * zoom + 5)});
        const POINT at = View().GetScrollPosition();
        if (zoom == 16) {
            ASSERT_TRUE(at.x % 16 != 0 && at.y % 16 != 0) << at.x << ", " << at.y;
        }
        auto expected = [&](int x, int y) {
            const int sx = (x + int(at.x)) / zoom, sy = (y + int(at.y)) / zoom;
            return sx < actual.width() && sy < actual.height() ? At(actual, sx, sy) : kWhite;
        };
        auto compare = [&](const QImage& image, const QRect& area) {
            int wrong = 0;
            for (int y = area.top(); y <= area.bottom() && wrong < 5; ++y)
                for (int x = area.left(); x <= area.right() && wrong < 5; ++x)
                    if (At(image, x, y) != expected(x, y)) {
                        ++wrong;
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << At(image, x, y)
                                      << " instead of " << expected(x, y);
                    }
        };
        stale();
        const QImage shown = Shown();
        compare(shown, shown.rect());
        stale();
        const QRect part(5, 3, shown.width() - 8, shown.height() - 6);
        compare(ImageOfSurface(View().PaintSurface(RECT{part.left(), part.top(), part.right() + 1, part.bottom() + 1})),
                part);
    }
}

// The menu's entries and their states.
TEST_F(ViewZoom, ViewMenu) {
    QMenu* menu = editor.OpenPopup(2);
    QAction* in = Editor::ActionFor(menu, ID_VIEW_ZOOM_IN);
    QAction* out = Editor::ActionFor(menu, ID_VIEW_ZOOM_OUT);
    QAction* actual = Editor::ActionFor(menu, ID_VIEW_ZOOM_ACTUAL);
    ASSERT_TRUE(in && out && actual);
    EXPECT_EQ(in->text().toStdString(), "Zoom &In\tCtrl++");
    EXPECT_TRUE(in->isEnabled());
    EXPECT_FALSE(out->isEnabled());
    EXPECT_FALSE(actual->isEnabled());
    in->trigger();
    ProcessEvents();
    EXPECT_EQ(View().GetZoom(), 2);
    menu = editor.OpenPopup(2);
    EXPECT_TRUE(Editor::ActionFor(menu, ID_VIEW_ZOOM_OUT)->isEnabled());
    EXPECT_TRUE(Editor::ActionFor(menu, ID_VIEW_ZOOM_ACTUAL)->isEnabled());
}

// Ctrl+wheel zooms about the pointer: the strip pixel under it stays under it.
TEST_F(ViewZoom, CtrlWheelZoomsAboutThePointer) {
    editor.AddEntries(std::vector<gdi::SIZE>(60, gdi::SIZE{32, 20}));
    View().ScrollToPosition(POINT{400, 0});
    const QPoint at(150, 20);
    const LONG under = View().GetScrollPosition().x + at.x();  // at 1x
    CtrlWheel(at, 120);
    ASSERT_EQ(View().GetZoom(), 2);
    EXPECT_EQ(View().GetScrollPosition().x + at.x(), under * 2);
    CtrlWheel(at, 120);
    ASSERT_EQ(View().GetZoom(), 3);
    EXPECT_EQ(View().GetScrollPosition().x + at.x(), under * 3);
    CtrlWheel(at, -120);
    EXPECT_EQ(View().GetZoom(), 2);
    EXPECT_EQ(View().GetScrollPosition().x + at.x(), under * 2);
}

// The zoom is written to the settings file as it changes, and a view made
// afterwards (as at the next start) takes it from there.
TEST_F(ViewZoom, KeptInTheSettingsFile) {
    Key(Qt::Key_Plus, Qt::ControlModifier);
    Key(Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_EQ(View().GetZoom(), 3);
    ProfileStore reread(theApp.m_pszProfileName);
    reread.Load();
    EXPECT_EQ(reread.GetProfileInt("Settings", "Zoom", 0), 3);

    Strip next(ABC());
    EXPECT_EQ(next.view.GetZoom(), 3);
    EXPECT_EQ(next.view.GetTotalSize().cx, 142 * 3);
}

// Over an entry the message line names it, its size, and the pixel under the
// pointer with its index and colour; off the entries and on leaving the
// window it says "Ready" again.
TEST_F(ViewZoom, StatusBarTellsWhatIsUnderThePointer) {
    editor.AddEntries(ABC());
    View().SetZoom(2, POINT{0, 0});
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", unsigned(LibraryColours(editor.Doc()).Packed(2)));
    QTest::mouseMove(editor.Viewport(), QPoint(52 * 2 + 7, 10 * 2 + 9));
    ProcessEvents();
    EXPECT_EQ(editor.PaneZero().toStdString(),
              std::string("Entry 2 of 3 \u00b7 16 \u00d7 40 \u00b7 (3, 4) index 2 ") + colour);
    QTest::mouseMove(editor.Viewport(), QPoint(5, 5));
    ProcessEvents();
    EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
    QTest::mouseMove(editor.Viewport(), QPoint(20, 20));
    ProcessEvents();
    EXPECT_EQ(editor.PaneZero().toStdString().rfind("Entry 1 of 3", 0), 0u);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(editor.Viewport(), &leave);
    ProcessEvents();
    EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
}

// An entry deleted while the pointer rests on the strip: the message line
// tells of what lies under the pointer now, as a move there would.
TEST_F(ViewZoom, StatusBarFollowsTheListUnderAPointerAtRest) {
    editor.AddEntries(ABC());
    const QPoint onB(52 + 7, 10 + 9);
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));  // A
    QTest::mouseMove(editor.Viewport(), onB);
    ProcessEvents();
    ASSERT_EQ(editor.PaneZero().toStdString().rfind("Entry 2 of 3", 0), 0u);
    Key(Qt::Key_Delete, Qt::NoModifier);
    ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 2);
    const std::string atRest = editor.PaneZero().toStdString();
    QTest::mouseMove(editor.Viewport(), QPoint(5, 5));
    QTest::mouseMove(editor.Viewport(), onB);
    ProcessEvents();
    EXPECT_EQ(atRest, editor.PaneZero().toStdString());
    EXPECT_EQ(atRest.find(" of 3"), std::string::npos) << atRest;
}

}  // namespace
