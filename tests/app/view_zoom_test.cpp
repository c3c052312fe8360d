// Zoom and the status bar's account of the pointer in the running editor:
// keys, menu and Ctrl+wheel through Qt, the pixels the view shows enlarged,
// presses at every zoom, the zoom kept in the settings file.
#include <QWheelEvent>
#include <QtTest/QTest>

#include "library/LibraryColours.h"
#include "platform/desktop/ProfileStore.h"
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

}  // namespace
