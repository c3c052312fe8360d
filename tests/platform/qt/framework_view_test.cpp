/*
 * Runs the framework's scroll view, painting, device contexts, dialogs and message boxes on live
 * Qt widgets, and checks the framework's own answers against what the widgets show. The scrolling
 * and painting tests call StartNew first, then set the view's scroll sizes, since positions, bars
 * and the paint offset all follow from those. The modal tests queue a zero-delay timer before the
 * blocking call: its lambda runs inside the modal loop, finds the active box and closes it, which
 * lets the call return its answer.
 */
#include <QAbstractScrollArea>
#include <QDialog>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "tests/platform/qt/qt_framework_fixture.h"
#include "platform/framework/Dialog.h"

namespace zebtest {
namespace {

// The cast is unchecked, so the widget passed must really be a scroll area; the tests pass
// ViewWidget().
QAbstractScrollArea* Area(QWidget* w) { return static_cast<QAbstractScrollArea*>(w); }

TEST_F(FrameworkGui, ScrollSizesDefaultsAndClamping) {
    StartNew();
    TestView* view = View();
    view->SetScrollSizes(MM_TEXT, SIZE{142, 50});
    // With no page or line given, a page is a tenth of the extent and a line a tenth of the page,
    // in whole numbers: 142 gives 14 and 1, while 50 gives 5 and then 0.
    EXPECT_EQ(view->GetPageSize().cx, 14);
    EXPECT_EQ(view->GetPageSize().cy, 5);
    EXPECT_EQ(view->GetLineSize().cx, 1);
    EXPECT_EQ(view->GetLineSize().cy, 0);
    // 142 x 50 fits a 400 x 300 frame: no bars, position at the origin.
    EXPECT_FALSE(view->IsScrollBarShown(SB_HORZ));
    EXPECT_FALSE(view->IsScrollBarShown(SB_VERT));

    view->SetScrollSizes(MM_TEXT, SIZE{2000, 50});
    EXPECT_TRUE(view->IsScrollBarShown(SB_HORZ));
    EXPECT_FALSE(view->IsScrollBarShown(SB_VERT));
    // The framework decides when a bar shows, so Qt's policy is forced on or off and not left to
    // Qt's own judgement.
    EXPECT_EQ(Area(ViewWidget())->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Layout events left by the new bar run first, so that the client rectangle read next is the
    // settled one.
    backend->ProcessPendingEvents();
    RECT client;
    view->GetClientRect(&client);
    view->ScrollToPosition(POINT{5000, 40});
    // The furthest position is the extent less the visible width: a client 400 wide would stop at
    // 1600, not 5000.
    EXPECT_EQ(view->GetScrollPosition().x, 2000 - client.right);
    EXPECT_EQ(view->GetScrollPosition().y, 0);  // nothing to scroll vertically

    // The bar's own buttons move by the framework's steps.
    view->ScrollToPosition(POINT{100, 0});
    Area(ViewWidget())->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->GetScrollPosition().x, 120);  // line = 2000 / 10 / 10
    Area(ViewWidget())->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(view->GetScrollPosition().x, 0);  // page 200, clamped at 0

    // A shorter extent pulls the position back to the new end.
    view->ScrollToPosition(POINT{1500, 0});
    // Only 30 pixels of this extent lie beyond the client's width, so 1500 drops to 30.
    view->SetScrollSizes(MM_TEXT, SIZE{client.right + 30, 50});
    EXPECT_EQ(view->GetScrollPosition().x, 30);

    // The initial update's (0, 0) returns to the origin and removes the bars.
    view->OnInitialUpdate();
    EXPECT_EQ(view->GetScrollPosition().x, 0);
    EXPECT_FALSE(view->IsScrollBarShown(SB_HORZ));
    EXPECT_EQ(Area(ViewWidget())->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// A notch moves the desktop's lines of a fixed size, however long the drawing.
TEST_F(FrameworkGui, WheelScrollsAFixedDistanceOnScreen) {
    StartNew();
    TestView* view = View();
    view->SetScrollSizes(MM_TEXT, SIZE{5000, 50});
    QWidget* viewport = Area(ViewWidget())->viewport();
    // An angle delta of -120 is one notch towards the user. The vertical wheel has to move x here,
    // the only direction with anything to scroll; a step taken from the extent would be 5000 / 10
    // / 10 = 50 a line.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(view->GetScrollPosition().x, QApplication::wheelScrollLines() * CScrollView::kScreenLine);
}

TEST_F(FrameworkGui, PaintSurfaceIsErasedShiftedAndClipped) {
    StartNew();
    TestView* view = View();
    view->SetScrollSizes(MM_TEXT, SIZE{3000, 40});
    view->ScrollToPosition(POINT{5, 0});
    RECT client;
    view->GetClientRect(&client);
    // The pixels and rectangles used below reach x = 40, so the client must be wider than that.
    ASSERT_GT(client.right, 40);

    const RECT update{0, 0, 30, 30};
    gdi::HBITMAP surface = view->PaintSurface(update);
    ASSERT_TRUE(surface);
    gdi::BITMAP bm;
    ASSERT_NE(gdi::GetObject(surface, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidth, client.right);
    auto pixel = [&](int x, int y) {
        // Rows are found by the bitmap's storage stride, and the mask drops the top byte, which is
        // not part of the colour.
        return reinterpret_cast<const std::uint32_t*>(gdi::BitmapData(surface) + std::size_t(y) * gdi::StorageRowBytes(bm))[x] &
               0xFFFFFFu;
    };
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);   // erased to the window colour
    EXPECT_EQ(pixel(5, 10), 0xFF0000u);  // logical (10, 10) shows at (5, 10)
    // Surface x 14 is logical 19, still red; x 15 is logical 20, already white.
    EXPECT_EQ(pixel(14, 19), 0xFF0000u);
    EXPECT_EQ(pixel(15, 10), 0xFFFFFFu);
    // The clip box is the update rectangle in drawing coordinates.
    EXPECT_EQ(view->lastClip.left, 5);
    // The scroll offset of 5 is added to the update's right edge of 30; the bottom stays 30, as y
    // is not scrolled.
    EXPECT_EQ(view->lastClip.right, 35);
    EXPECT_EQ(view->lastClip.bottom, 30);

    // Outside the update rectangle nothing is drawn.
    RECT corner{35, 0, 40, 5};
    // The returned handle is ignored: pixel() still reads the first surface, where the red painted
    // earlier must survive this smaller update.
    view->PaintSurface(corner);
    EXPECT_EQ(pixel(5, 10), 0xFF0000u);

    // The backend presents the same pixels.
    QImage shown = Area(ViewWidget())->viewport()->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(6, 12) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown.pixel(30, 30) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(FrameworkGui, ClientDcOfTheMainWindowIsTheScreens) {
    StartNew();
    CClientDC dc(AfxGetMainWnd());
    EXPECT_TRUE(dc.GetSafeHdc());
    EXPECT_NE(dc.GetDeviceCaps(gdi::RASTERCAPS) & gdi::RC_PALETTE, 0);
    CClientDC screen(nullptr);
    EXPECT_TRUE(screen.GetSafeHdc());
}

// Counts the data exchanges in place of performing them, so the test can tell how often the dialog
// asked for one.
class TestBox : public CDialog {
public:
    TestBox() : CDialog(100) {}
    int exchanges = 0;
    void DoDataExchange(CDataExchange*) override { ++exchanges; }
};

TEST_F(FrameworkGui, DialogFromTemplateClosesWithOkAndEscape) {
    DialogTemplate t;
    t.caption = "About ZEBedit";
    t.cx = 217;
    t.cy = 55;
    t.controls = {{ControlClass::Static, 0xFFFF, 40, 10, 119, 8, "ZEBedit V 1.0", SS_LEFT | SS_NOPREFIX | WS_GROUP, 0},
                  {ControlClass::Button, IDOK, 178, 7, 32, 14, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0}};
    // The key has to equal the id that TestBox hands to CDialog.
    resources.dialogs[100] = t;

    TestBox box;
    QString caption;
    QSize size;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Caption and size are copied out while the dialog is up, so the checks after DoModal need
        // not touch the widget.
        caption = dialog->windowTitle();
        size = dialog->size();
        auto buttons = dialog->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_TRUE(buttons[0]->isDefault());
        buttons[0]->click();
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(caption, "About ZEBedit");
    // 217 / 55 is about 3.9; the bound of 3 leaves room because dialog units scale with the font
    // separately in x and y.
    EXPECT_GT(size.width(), size.height() * 3);  // 217 x 55 dialog units
    EXPECT_EQ(box.exchanges, 2);                 // into the dialog, and back on OK

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack.
            QApplication::sendEvent(dialog, &escape);
        }
    });
    // The same object is run a second time, so a finished dialog must be able to open again.
    EXPECT_EQ(box.DoModal(), IDCANCEL);
}

TEST_F(FrameworkGui, QtMessageBoxIsTitledAndAnswers) {
    // Has to come before AfxMessageBox, so that the prompt is a QMessageBox the timer can find.
    InstallQtPrompts();
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(AfxMessageBox("Save changes to Untitled?", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(title, "ZEBkit");
    // MB_ICONEXCLAMATION is expected to arrive as Qt's Warning icon.
    EXPECT_EQ(icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace zebtest
