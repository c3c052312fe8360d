/*
 * Puts Qt widgets behind the framework's windows. MakeQtWindow creates a widget for the kind asked
 * for and wraps it in a QtWindow, through which the framework moves, shows, paints and fills it;
 * in the other direction the widgets turn Qt events into window messages for their owner. Painting
 * runs from a Qt paint event into the view's PaintSurface and back as an image. Menu choices and
 * accelerators go through the event loop before they reach the frame. The link that must be kept
 * is the widget's owner pointer, which the QtWindow clears before the widget goes, so late events
 * find no window.
 */
#include "platform/qt/QtWindows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>

#include "platform/framework/FrameWnd.h"
#include "platform/framework/ScrollView.h"
#include "platform/framework/StatusBar.h"
#include "platform/framework/View.h"
#include "platform/qt/QtBusyEvents.h"
#include "platform/qt/QtDragSource.h"
#include "platform/qt/QtString.h"
#include "platform/qt/QtSurfaceImage.h"
#include "platform/qt/QtViewInput.h"

namespace {

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// The frame: closing asks the framework, which destroys the window itself.
class FrameWidget : public QMainWindow {
public:
    // Null once the QtWindow is being destroyed; whatever calls into the framework tests it first.
    CFrameWnd* owner;
    // How many event() calls of this widget are on the stack. The QtWindow destructor reads it to
    // choose between deleting the widget at once and deferring that.
    int eventDepth = 0;
    explicit FrameWidget(CFrameWnd* frame) : owner(frame) {}

protected:
    bool event(QEvent* e) override {
        // Kept out of the count because the object is gone when the base call returns, and the
        // decrement would write to freed memory.
        if (e->type() == QEvent::DeferredDelete) return QMainWindow::event(e);  // deletes this
        ++eventDepth;
        bool handled = QMainWindow::event(e);
        --eventDepth;
        return handled;
    }
    void closeEvent(QCloseEvent* e) override {
        // Refused first, so that Qt does not hide the window by itself. WM_CLOSE may destroy the
        // QtWindow during this very call; the depth count then postpones the widget's deletion
        // until the handler has returned.
        e->ignore();
        if (owner) owner->SendMessage(WM_CLOSE);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Entries dragged out of this program's own view are not dropped back into it.
        if (e->mimeData()->hasUrls() && !e->source()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        if (!owner) return;
        DropFiles drop;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) drop.paths.push_back(url.toLocalFile().toStdString());
        drop.point = POINT{LONG(e->position().x()), LONG(e->position().y())};
        e->acceptProposedAction();
        // The message carries a pointer to a local object, so the receiver must copy what it needs
        // before it returns. A drop without local files sends nothing.
        if (!drop.paths.empty()) owner->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop));
    }
};

// A command is carried out from the event loop, as a posted WM_COMMAND is:
// it may close the frame, and with it the menu or the widget whose event
// handler chose it, which must not go while that handler still runs.
void PostFrameCommand(FrameWidget& frame, UINT id, bool accelerator) {
    // Two things can vanish before the command runs: the widget, which makes the QPointer null,
    // and the framework's frame, which makes owner null. Either one drops the command.
    QPointer<FrameWidget> target = &frame;
    PostWhenIdle(&frame, [target, id, accelerator] {
        // The high word tells the source, as in WM_COMMAND: 1 for an accelerator, 0 for a menu.
        if (target && target->owner) target->owner->OnWmCommand(MAKEWPARAM(int(id), accelerator ? 1 : 0), 0);
    });
}

// Views painting now. What the framework changes meanwhile elsewhere in the
// window (the view tells the message line what lies under the pointer after
// each repaint) is, on X, painted but left off the screen with that paint.
int g_viewsPainting = 0;
// Counts by scope, so the number is right again however the painting is left, and nested paints of
// several views add up.
struct ViewPainting {
    ViewPainting() { ++g_viewsPainting; }
    ~ViewPainting() { --g_viewsPainting; }
    ViewPainting(const ViewPainting&) = delete;
    ViewPainting& operator=(const ViewPainting&) = delete;
};

// A view: a scroll area whose viewport shows the surface the framework paints.
class ViewWidget : public QAbstractScrollArea {
    // With m_pressTime and m_pressAt this describes the last left press; those two mean something
    // only while this is true.
    bool m_pressArmed = false;  // the last press could begin a double-click
    ulong m_pressTime = 0;
    QPoint m_pressAt;

public:
    CView* owner;
    explicit ViewWidget(CView* view, QWidget* parent) : QAbstractScrollArea(parent), owner(view) {
        setFocusPolicy(Qt::StrongFocus);
        // Both bars start hidden; SetScrollBar switches each one on when the framework wants it
        // shown.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Qt clears nothing before a paint, so there is no flash of background between the erasing
        // and the drawing.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setAutoFillBackground(false);
        viewport()->setMouseTracking(true);  // the view follows the pointer, pressed or not
        connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnBarAction(SB_HORZ, a); });
        connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { OnBarAction(SB_VERT, a); });
        // Over the bars, too, the wheel moves by the view's distances, not by the bars' steps.
        horizontalScrollBar()->installEventFilter(this);
        verticalScrollBar()->installEventFilter(this);
    }
    // The drag takes the press that began it, release included: the next
    // press is a first one again.
    bool DragOut(const std::vector<CString>& files, const std::vector<std::uint8_t>& png) {
        m_pressArmed = false;
        return DragFilesOut(viewport(), files, png);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!owner) return;
        const QRect r = e->rect();
        // The inner scope ends the ViewPainting count as soon as the framework has painted.
        // QRect's right and bottom are the last pixels inside, RECT's lie one past them: x 10 with
        // width 5 has right() 14 and is passed on as 15.
        const gdi::HBITMAP surface = [&] {
            const ViewPainting painting;
            return owner->PaintSurface(RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        }();
        QPainter painter(viewport());
        const QRect bounds = SurfaceBounds(surface);
        // Without a readable surface the exposed part turns white instead of keeping old pixels,
        // as Qt has not cleared it.
        if (bounds.isNull()) {
            painter.fillRect(r, Qt::white);
            return;
        }
        // ImageOfSurface gives a null image for an area that leaves the bitmap, so a viewport
        // larger than the surface has to be clipped here.
        const QRect area = r.intersected(bounds);
        if (area.isEmpty()) return;
        painter.drawImage(area.topLeft(), ImageOfSurface(surface, area));
    }
    // Views receive double-clicks: the second press of one arrives as
    // WM_LBUTTONDBLCLK only, never as a press of its own. Qt on xcb delivers
    // press, release, double-click, release; where a press comes ahead of the
    // double-click as well, it is held back here by Qt's own time and distance
    // rule. The double-click ends the hold: a third press is an ordinary one.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) {
            // Another button between two left presses breaks the double-click. Mouse then sends
            // nothing, since it passes on the left button alone.
            m_pressArmed = false;
            return Mouse(e, WM_LBUTTONDOWN);
        }
        const QStyleHints* hints = QGuiApplication::styleHints();
        const QPoint at = e->globalPosition().toPoint();
        // With an interval of 400 ms and a distance of 5, presses at 1000 ms, x 50 and 1300 ms, x
        // 52 make a pair: the second is held back and disarms. One at 1500 ms then finds nothing
        // armed, is sent as an ordinary press and arms again.
        const bool second = m_pressArmed && e->timestamp() - m_pressTime < ulong(hints->mouseDoubleClickInterval()) &&
                            std::abs(at.x() - m_pressAt.x()) <= hints->mouseDoubleClickDistance() &&
                            std::abs(at.y() - m_pressAt.y()) <= hints->mouseDoubleClickDistance();
        m_pressArmed = !second;
        m_pressTime = e->timestamp();
        m_pressAt = at;
        if (!second) Mouse(e, WM_LBUTTONDOWN);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONUP); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        m_pressArmed = false;
        Mouse(e, WM_LBUTTONDBLCLK);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!owner) return;
        const QPoint p = e->position().toPoint();
        // Each coordinate gets 16 bits. While a button is held the pointer can leave the viewport,
        // so x = -5 travels as 0xFFFB and has to be read back as a signed value.
        owner->SendMessage(WM_MOUSEMOVE, MouseFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        UINT vk = VirtualKeyFromQt(e->key());
        // Keys without a virtual-key code go to Qt's own handling. The mapped ones, arrows and
        // paging keys among them, stop here, so the scroll area does not move its bars for them as
        // well.
        if (!owner || vk == 0) return QAbstractScrollArea::keyPressEvent(e);
        // The low word is the repeat count. 0x4000 in the high word is bit 30 of the parameter,
        // "key was already down", which marks auto-repeat.
        owner->SendMessage(WM_KEYDOWN, vk, MAKELPARAM(1, e->isAutoRepeat() ? 0x4000 : 0));
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        UINT vk = VirtualKeyFromQt(e->key());
        if (!owner || vk == 0) return QAbstractScrollArea::keyReleaseEvent(e);
        // 0xC000 sets bits 30 and 31, the previous-state and transition bits a key release has.
        owner->SendMessage(WM_KEYUP, vk, MAKELPARAM(1, 0xC000));
    }
    void wheelEvent(QWheelEvent* e) override {
        // An ignored wheel event travels on to the parent widget.
        if (!Wheel(*e, false)) e->ignore();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Wheel || (watched != horizontalScrollBar() && watched != verticalScrollBar()))
            return QAbstractScrollArea::eventFilter(watched, e);
        // The event is swallowed whether or not the view took it; otherwise the bar would move by
        // its own step.
        Wheel(*static_cast<QWheelEvent*>(e), watched == horizontalScrollBar());
        return true;
    }
    void resizeEvent(QResizeEvent*) override {
        // The viewport's size is sent, not the widget's, because visible scroll bars take their
        // room from the widget.
        if (owner) owner->SendMessage(WM_SIZE, 0, MAKELPARAM(viewport()->width(), viewport()->height()));
    }
    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        if (owner) owner->SendMessage(WM_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        if (owner) owner->SendMessage(WM_KILLFOCUS);
    }
    void scrollContentsBy(int, int) override {}  // the framework repaints from its own position
    bool viewportEvent(QEvent* e) override {
        // The pointer leaves the viewport, not the scroll area around it, so this is where the
        // event can be seen.
        if (e->type() == QEvent::Leave && owner) owner->SendMessage(WM_MOUSELEAVE);
        return QAbstractScrollArea::viewportEvent(e);
    }

private:
    bool Wheel(const QWheelEvent& e, bool overHorizontalBar) {
        // The cast gives null both for a cleared owner and for a view that does not scroll; false
        // then lets the caller decide about the event.
        auto* view = dynamic_cast<CScrollView*>(owner);
        if (!view) return false;
        WheelInput wheel = WheelInputFromQt(e, overHorizontalBar);
        // Taken from the global position, because an event that came over a bar has coordinates
        // relative to that bar.
        const QPoint at = viewport()->mapFromGlobal(e.globalPosition().toPoint());
        wheel.at = POINT{at.x(), at.y()};
        return view->OnWheel(wheel);
    }
    // The common path of press, release and double-click. Qt's buttons() describes the state after
    // the event, so a release arrives without MK_LBUTTON.
    void Mouse(QMouseEvent* e, UINT message) {
        if (!owner || e->button() != Qt::LeftButton) return;
        const QPoint p = e->position().toPoint();
        owner->SendMessage(message, MouseFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
    }
    // Turns a bar's action into a scroll message. The line, page, top and bottom codes have the
    // same values for both directions, so the horizontal bar uses the vertical names.
    void OnBarAction(int bar, int action) {
        auto* view = dynamic_cast<CScrollView*>(owner);
        if (!view) return;
        QScrollBar* sb = bar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
        UINT code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        // When actionTriggered is emitted, Qt has already moved the slider position but not yet
        // the value, so this is the place the user asked for.
        const int wanted = sb->sliderPosition();
        // Only 16 bits of the position fit into the message; GetScrollTrackPos reads the full
        // number from the bar while the message is handled.
        view->SendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(int(code), wanted));
        // The framework decides where the view is; the bar follows it.
        const POINT pos = view->GetScrollPosition();
        // Qt takes over the slider position as the value after this signal. If the user asks for
        // 120 and the view settles at 112, the bar ends at 112 too.
        sb->setSliderPosition(bar == SB_HORZ ? pos.x : pos.y);
    }
};

class StatusWidget : public QStatusBar {
public:
    explicit StatusWidget(QWidget* parent) : QStatusBar(parent) {}
    // In the order of the panes, so that SetPaneText can use the pane's index directly.
    std::vector<QLabel*> labels;
};

// One impl for every kind; the kind-specific parts look at the widget's class.
class QtWindow : public WindowImpl {
public:
    QtWindow(CWnd& owner, QWidget* widget) : m_owner(owner), m_widget(widget) {}
    ~QtWindow() override {
        // Cleared before hide(), because hiding can send focus and other events, which must not
        // reach an owner that is being destroyed.
        if (auto* frame = dynamic_cast<FrameWidget*>(m_widget.data())) frame->owner = nullptr;
        if (auto* view = dynamic_cast<ViewWidget*>(m_widget.data())) view->owner = nullptr;
        // A widget deleted by its Qt parent, such as a frame's central view, is already gone and
        // needs nothing more.
        if (!m_widget) return;
        m_widget->hide();
        // Commands reach the frame from the event loop (PostFrameCommand), so
        // only the frame's own event (a close request) can still be running.
        auto* frame = dynamic_cast<FrameWidget*>(m_widget.data());
        if (frame && frame->eventDepth > 0) m_widget->deleteLater();  // we are inside its own event
        else delete m_widget.data();
    }
    QWidget* Widget() const { return m_widget.data(); }

    void Invalidate(const RECT* rect, bool) override {
        QWidget* target = PaintTarget();
        if (!target) return;
        // RECT's right and bottom are exclusive, so plain differences give the size: {10, 20, 30,
        // 50} is 20 wide and 30 high.
        if (rect) target->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
        else target->update();
    }
    void Update() override {
        // repaint() paints before it returns, whereas the update() in Invalidate only queues a
        // paint.
        if (QWidget* target = PaintTarget()) target->repaint();
    }
    RECT ClientRect() const override {
        QWidget* target = PaintTarget();
        if (!target) return {};
        // A frame's client area is what the menu and status bars leave to its central widget;
        // without one the whole frame counts.
        if (auto* frame = dynamic_cast<QMainWindow*>(m_widget.data()); frame && frame->centralWidget())
            target = frame->centralWidget();
        return RECT{0, 0, target->width(), target->height()};
    }
    void Show(int cmd) override {
        if (!m_widget) return;
        switch (cmd) {
        case SW_HIDE: m_widget->hide(); break;
        case SW_SHOWMINIMIZED: m_widget->showMinimized(); break;
        case SW_SHOWMAXIMIZED: m_widget->showMaximized(); break;
        case SW_RESTORE: m_widget->showNormal(); break;
        default: m_widget->show(); break;  // a minimised or maximised window keeps its state
        }
    }
    // isHidden asks about this widget alone: a view not explicitly hidden counts as visible even
    // while its frame has yet to be shown.
    bool IsVisible() const override { return m_widget && !m_widget->isHidden(); }
    void SetFocus() override {
        if (m_widget) m_widget->setFocus();
    }
    void SetText(const CString& text) override {
        if (m_widget) m_widget->setWindowTitle(Q(text));
    }
    void AcceptDrops(bool accept) override {
        if (m_widget) m_widget->setAcceptDrops(accept);
    }
    bool DragOut(const std::vector<CString>& files, const std::vector<std::uint8_t>& image) override {
        // A view goes through its own DragOut, which also forgets the press that began the drag.
        if (auto* view = dynamic_cast<ViewWidget*>(m_widget.data())) return view->DragOut(files, image);
        return DragFilesOut(m_widget.data(), files, image);
    }
    void BringToFront() override {
        if (!m_widget) return;
        // Raising and activating do not restore a minimised window, so that comes first.
        if (m_widget->isMinimized()) m_widget->showNormal();
        m_widget->raise();
        m_widget->activateWindow();
    }

    void SetMenuBar(CMenu* menu) override {
        auto* frame = dynamic_cast<FrameWidget*>(m_widget.data());
        if (!frame) return;
        QMenuBar* bar = frame->menuBar();
        bar->clear();
        if (!menu) return;
        for (const CMenu::Item& item : menu->Items()) {
            // Only entries with a popup reach the bar. The popups keep raw pointers into the menu
            // model, so the model must outlive every popup that can still open.
            if (!item.popup) continue;
            QMenu* popup = bar->addMenu(Q(item.text));
            Attach(popup, item.popup.get());
        }
    }
    void SetIcon(const IconResource* icon) override {
        if (m_widget && icon) m_widget->setWindowIcon(IconFromResource(icon));
    }
    void SetCentralWindow(WindowImpl* view) override {
        auto* frame = dynamic_cast<QMainWindow*>(m_widget.data());
        QWidget* child = WidgetOf(view);
        // The main window takes ownership of the child and deletes it along with itself; the
        // child's own QtWindow notices through its QPointer.
        if (frame && child) frame->setCentralWidget(child);
    }
    void SetStatusBarWindow(WindowImpl* bar) override {
        auto* frame = dynamic_cast<QMainWindow*>(m_widget.data());
        auto* status = dynamic_cast<QStatusBar*>(WidgetOf(bar));
        if (frame && status) frame->setStatusBar(status);
    }

    void SetPanes(const std::vector<StatusPane>& panes) override {
        auto* status = dynamic_cast<StatusWidget*>(m_widget.data());
        if (!status) return;
        // Deleting a label also takes it out of the bar, so the panes can be built anew from
        // nothing.
        for (QLabel* label : status->labels) delete label;
        status->labels.clear();
        for (const StatusPane& pane : panes) {
            auto* label = new QLabel(Q(pane.text), status);  // the bar owns its labels
            label->setTextFormat(Qt::PlainText);
            if (pane.stretch) {
                // The stretching pane asks for at least a quarter of the screen, 480 on a width of
                // 1920, and takes up the spare room.
                label->setMinimumWidth(QApplication::primaryScreen() ? QApplication::primaryScreen()->size().width() / 4 : 0);
                status->addWidget(label, 1);
            } else {
                label->setAlignment(Qt::AlignCenter);
                // Measured from widthText and not from the text shown now, so the pane need not
                // grow when a text up to that width is set later.
                label->setMinimumWidth(label->fontMetrics().horizontalAdvance(Q(pane.widthText)) + 8);
                status->addPermanentWidget(label);
            }
            status->labels.push_back(label);
        }
    }
    void SetPaneText(int index, const CString& text) override {
        auto* status = dynamic_cast<StatusWidget*>(m_widget.data());
        if (!status || index < 0 || std::size_t(index) >= status->labels.size()) return;
        QLabel* label = status->labels[std::size_t(index)];
        label->setText(Q(text));
        // Set while a view paints: the label's new look is asked for again once that paint is over.
        if (g_viewsPainting > 0) QMetaObject::invokeMethod(label, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }

    void SetScrollBar(int bar, int total, int page, int pos, bool visible) override {
        auto* view = dynamic_cast<ViewWidget*>(m_widget.data());
        if (!view) return;
        QScrollBar* sb = bar == SB_HORZ ? view->horizontalScrollBar() : view->verticalScrollBar();
        // The framework is setting the bar here, so no signal may report the change back as if the
        // user had scrolled.
        QSignalBlocker block(sb);
        // The largest position is the one that shows the last page: 1000 in total with a page of
        // 300 gives 0 to 700. Content smaller than a page gives 0 to 0.
        sb->setRange(0, std::max(0, total - page));
        sb->setPageStep(std::max(1, page));
        if (auto* scroll = dynamic_cast<CScrollView*>(&m_owner)) {
            SIZE line = scroll->GetLineSize();
            sb->setSingleStep(std::max<LONG>(1, bar == SB_HORZ ? line.cx : line.cy));
        }
        // Must follow setRange, which sets the limits the value is clamped to.
        sb->setValue(pos);
        const auto policy = visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        // A new policy lays the area out again and can resize the viewport, so WM_SIZE may reach
        // the owner before this call returns.
        if (bar == SB_HORZ) view->setHorizontalScrollBarPolicy(policy);
        else view->setVerticalScrollBarPolicy(policy);
    }
    bool GetScrollTrackPos(int bar, int* pos) const override {
        auto* view = dynamic_cast<ViewWidget*>(m_widget.data());
        if (!view || !pos) return false;
        *pos = (bar == SB_HORZ ? view->horizontalScrollBar() : view->verticalScrollBar())->sliderPosition();
        return true;
    }
    SIZE ScrollBarExtent() const override {
        if (!m_widget) return {};
        int extent = m_widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_widget.data());
        return SIZE{extent, extent};
    }

private:
    QWidget* PaintTarget() const {
        // A scroll area draws its content on the viewport, so update and repaint have to be aimed
        // there.
        if (auto* view = dynamic_cast<QAbstractScrollArea*>(m_widget.data())) return view->viewport();
        return m_widget.data();
    }

    // A popup is rebuilt from the model each time it opens, after the frame
    // has updated the model's items. The frame widget may outlive its
    // CFrameWnd for a moment (it is deleted from the event loop): every
    // call goes through the widget's owner, which is cleared first.
    void Attach(QMenu* popup, CMenu* model) {
        QPointer<FrameWidget> frame = dynamic_cast<FrameWidget*>(m_widget.data());
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this, frame, popup, model] {
            // This test also protects the captured this: the QtWindow clears owner in its
            // destructor, so a set owner means the QtWindow still exists.
            if (!frame || !frame->owner) return;
            frame->owner->OnInitMenuPopup(model);
            Fill(popup, model);
        });
        QObject::connect(popup, &QMenu::aboutToHide, popup, [frame] {
            if (frame && frame->owner) frame->owner->OnMenuClosed();
        });
        // Filled now as well, so the popup has entries before it first opens; submenus are
        // attached by the same route, level by level.
        Fill(popup, model);
    }
    void Fill(QMenu* popup, CMenu* model) {
        QPointer<FrameWidget> frame = dynamic_cast<FrameWidget*>(m_widget.data());
        // Removes the old entries, so items added to or dropped from the model since the last
        // opening show up correctly.
        popup->clear();
        for (const CMenu::Item& item : model->Items()) {
            if (item.flags & MF_SEPARATOR) {
                popup->addSeparator();
                continue;
            }
            if (item.popup) {
                QMenu* sub = popup->addMenu(Q(item.text));
                sub->setEnabled(!(item.flags & MF_GRAYED));
                Attach(sub, item.popup.get());
                QObject::connect(sub->menuAction(), &QAction::hovered, popup, [frame] {
                    // A submenu's heading has no command, so it is reported as id 0 with MF_POPUP.
                    if (frame && frame->owner) frame->owner->OnMenuSelect(0, MF_POPUP);
                });
                continue;
            }
            QAction* action = popup->addAction(Q(item.text));  // "\t" puts the key name on the right
            action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            // Checkable only while checked, so that Qt does not tick an entry on its own when it
            // is chosen. The tick comes from the model at the next opening.
            action->setCheckable((item.flags & MF_CHECKED) != 0);
            action->setChecked((item.flags & MF_CHECKED) != 0);
            action->setData(item.id);
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, popup, [frame, id] {
                // Posted and not called, unlike the hover report below, because a command may
                // destroy the menu that is still emitting this signal.
                if (frame) PostFrameCommand(*frame, id, false);
            });
            QObject::connect(action, &QAction::hovered, popup, [frame, id] {
                if (frame && frame->owner) frame->owner->OnMenuSelect(id, 0);
            });
        }
    }

    CWnd& m_owner;
    // Becomes null by itself when Qt deletes the widget first, which is why the methods test it or
    // cast it before use.
    QPointer<QWidget> m_widget;
};

// A frame of no given size: about two thirds of the screen's free area,
// which leaves a strip room to show, and never below 640 x 480.
QSize FirstFrameSize() {
    QSize size(640, 480);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Width and height are raised separately: a free area of 1920 x 1040 gives 1280 x 693,
        // while 800 x 600 would give 533 x 400 and so stays at 640 x 480.
        size = size.expandedTo(QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    }
    return size;
}

}  // namespace

// The casts below are unchecked: the caller must pass a CFrameWnd for the Frame kind and a CView
// for the View kind.
std::unique_ptr<WindowImpl> MakeQtWindow(CWnd& owner, WindowKind kind, WindowImpl* parent, const CREATESTRUCT& cs) {
    QWidget* parentWidget = WidgetOf(parent);
    QWidget* widget = nullptr;
    switch (kind) {
    case WindowKind::Frame: {
        auto* frame = new FrameWidget(static_cast<CFrameWnd*>(&owner));  // owned by the impl
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        const QSize first = FirstFrameSize();
        // A dimension that is zero or negative falls back to the first size independently of the
        // other.
        frame->resize(cs.cx > 0 ? cs.cx : first.width(), cs.cy > 0 ? cs.cy : first.height());
        widget = frame;
        break;
    }
    case WindowKind::View: widget = new ViewWidget(static_cast<CView*>(&owner), parentWidget); break;
    case WindowKind::StatusBar: widget = new StatusWidget(parentWidget); break;
    default: widget = new QWidget(parentWidget); break;
    }
    widget->setWindowTitle(Q(cs.lpszName));
    // An explicit hide keeps a child hidden when its parent is shown later. A frame needs none,
    // since a top-level widget stays unseen until Show.
    if (kind != WindowKind::Frame && !(cs.style & WS_VISIBLE)) widget->hide();
    return std::make_unique<QtWindow>(owner, widget);
}

// The accelerator's way to a command, marked as such in the message. False means that the frame
// has no Qt widget and nothing was posted.
bool PostCommand(CFrameWnd& frame, UINT id) {
    auto* widget = dynamic_cast<FrameWidget*>(WidgetOf(frame.GetImpl()));
    if (!widget) return false;
    PostFrameCommand(*widget, id, true);
    return true;
}

// The QtWindow takes the widget over and deletes it in its destructor, so the caller must not
// delete it afterwards through a stale pointer.
std::unique_ptr<WindowImpl> WrapQtWidget(CWnd& owner, QWidget* widget) { return std::make_unique<QtWindow>(owner, widget); }

QWidget* WidgetOf(const WindowImpl* impl) {
    // A null impl, or one that is not a QtWindow, gives a null widget.
    auto* window = dynamic_cast<const QtWindow*>(impl);
    return window ? window->Widget() : nullptr;
}

UINT VirtualKeyFromQt(int key) {
    // Qt and the virtual-key codes both use the ASCII values for capital letters and digits, so
    // these pass unchanged. Function keys go by offset: F5 is VK_F1 + 4.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return UINT(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    // Zero means "no such key"; the key handlers then leave the event to Qt.
    default: return 0;
    }
}

BYTE AcceleratorModifiersFromQt(Qt::KeyboardModifiers modifiers) {
    // Present even without modifiers, since the key is given as a virtual-key code and not as a
    // character.
    BYTE flags = FVIRTKEY;
    if (modifiers & Qt::ControlModifier) flags |= FCONTROL;
    if (modifiers & Qt::ShiftModifier) flags |= FSHIFT;
    if (modifiers & Qt::AltModifier) flags |= FALT;
    return flags;
}

QImage ImageFromIcon(const IconImage& icon) {
    const std::vector<BYTE> rgba = icon.Rgba();
    // Without pixel data the icon keeps its size but is fully transparent.
    if (rgba.empty()) {
        QImage image(icon.width, icon.height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }
    // This QImage only borrows the buffer of the local vector. The conversion to another format
    // makes a copy with its own pixels, which is what may be returned.
    return QImage(rgba.data(), icon.width, icon.height, icon.width * 4, QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_ARGB32);
}

QIcon IconFromResource(const IconResource* icon) {
    QIcon result;
    if (!icon) return result;
    // Each image goes in at its own size, which lets Qt pick the best match for the place where
    // the icon is shown.
    for (const IconImage& image : icon->images) result.addPixmap(QPixmap::fromImage(ImageFromIcon(image)));
    return result;
}
