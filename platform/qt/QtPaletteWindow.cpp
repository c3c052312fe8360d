/*
 * Draws a palette as a grid of swatches and turns mouse and keyboard gestures on it into requests
 * for colour changes and swaps. Data flows one way: PaletteWidget::Refresh calls the source and
 * passes the result to SwatchGrid::SetContents, which keeps it for painting, hit testing and the
 * status line. The grid never alters these colours itself; an edit or swap goes out through
 * Actions, and its result appears only at the next refresh. The grid works on the label, actions
 * and chooser held by PaletteWidget, so a chooser set later takes effect at once. QtPaletteWindow
 * reaches the widget through a QPointer, which turns null if the owner deletes the widget first.
 */
#include "platform/qt/QtPaletteWindow.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Serves as the number of rows too, so the grid holds 16 * 16 = 256 swatches.
constexpr int kColumns = 16;
constexpr int kCell = 16;  // pixels per swatch, the grid line included
constexpr int kGap = 8;    // between the window and its owner

// The stored value of a shown component.
int SixBit(std::uint32_t shown) { return int(shown >> 2); }

// Used when no chooser is set. A cancelled dialog returns an invalid QColor, which becomes
// nullopt; rgb() sets the alpha byte to 0xFF, so the mask brings the value back to 0x00RRGGBB.
std::optional<std::uint32_t> DesktopColourDialog(QWidget* parent, const QString& title, std::uint32_t initial) {
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(initial), parent, title);
    if (!chosen.isValid()) return std::nullopt;
    return std::uint32_t(chosen.rgb() & 0xFFFFFF);
}

// The swatches and all gestures on them. An index of -1 means no swatch, and a drag is in progress
// exactly while m_dragFrom is 0 or more.
class SwatchGrid : public QWidget {
public:
    SwatchGrid(QLabel* status, QtPaletteWindow::Actions& actions, QtPaletteWindow::ColourChooser& chooser,
               QWidget* parent)
        : QWidget(parent), m_status(status), m_actions(actions), m_chooser(chooser) {
        // Without tracking, Qt sends move events only while a button is held, and the status line
        // would not follow the pointer.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // The extra pixel holds the closing grid line on the right and at the bottom: 16 * 16 + 1
        // = 257.
        setFixedSize(kColumns * kCell + 1, kColumns * kCell + 1);
    }

    void SetContents(QtPaletteWindow::Contents contents) {
        // Colours past the 256th have no cell. The other vectors may keep their length, since they
        // are read only at indices that have a colour.
        if (contents.colours.size() > std::size_t(kColumns * kColumns)) contents.colours.resize(kColumns * kColumns);
        // Refresh may be called very often, so equal contents cause no repaint and leave the
        // status text as it is.
        if (contents.colours == m_contents.colours && contents.fullRange == m_contents.fullRange &&
            contents.pixels == m_contents.pixels && contents.entries == m_contents.entries)
            return;
        m_contents = std::move(contents);
        // The pointer may rest on a swatch whose colour or use has just changed, and no mouse
        // event would come to update the text.
        ShowUnder(m_pointer);
        update();
    }
    const std::vector<std::uint32_t>& Colours() const { return m_contents.colours; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor line = palette().color(QPalette::Mid);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        for (int k = 0; k < kColumns * kColumns; ++k) {
            const QRect cell = CellRect(k);
            if (Has(k)) {
                const std::uint32_t colour = m_contents.colours[std::size_t(k)];
                // The left and top pixels stay free for the grid line, leaving 15 x 15 pixels of
                // colour. The outline's right and bottom edges fall on the first pixels of the
                // neighbouring cells, so neighbours share one line.
                painter.fillRect(cell.adjusted(1, 1, 0, 0), QColor::fromRgb(colour));
                if (IsUnused(k)) {
                    // A small cross, dark on light colours and light on dark ones.
                    const int light = 299 * int(colour >> 16 & 0xFF) + 587 * int(colour >> 8 & 0xFF) +
                                      114 * int(colour & 0xFF);
                    // The weights add up to 1000, so light runs from 0 to 255000 and the limit
                    // corresponds to 128 of 255. Red 0xFC0000 gives 299 * 252 = 75348 and a white
                    // cross; yellow 0xFCFC00 gives 223272 and a black one.
                    painter.setPen(light > 128000 ? Qt::black : Qt::white);
                    const QRect mark = cell.adjusted(5, 5, -4, -4);
                    painter.drawLine(mark.topLeft(), mark.bottomRight());
                    painter.drawLine(mark.topRight(), mark.bottomLeft());
                }
            }
            painter.setPen(line);
            painter.drawRect(cell);
        }
        // Frames are drawn after all the cells, because their two-pixel pen would otherwise be
        // painted over by cells that come later.
        auto frame = [&](int k, const QColor& colour) {
            if (!Has(k)) return;
            painter.setPen(QPen(colour, 2));
            painter.drawRect(CellRect(k).adjusted(1, 1, 0, 0));
        };
        if (hasFocus()) frame(m_current, palette().color(QPalette::Highlight));
        if (m_dragFrom >= 0 && m_dropOn >= 0 && m_dropOn != m_dragFrom) {
            frame(m_dragFrom, palette().color(QPalette::Text));
            frame(m_dropOn, palette().color(QPalette::Text));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        m_pointer = e->position().toPoint();
        const int k = IndexAt(m_pointer);
        if (k < 0) return;
        m_current = k;
        m_dragFrom = k;
        m_dropOn = -1;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_pointer = e->position().toPoint();
        if (m_dragFrom >= 0 && (e->buttons() & Qt::LeftButton)) {
            // Qt keeps sending moves to the pressed widget even when the pointer is outside it;
            // IndexAt then gives -1, and a release there swaps nothing.
            m_dropOn = IndexAt(m_pointer);
            ShowDrag(e->modifiers());
            update();
            return;
        }
        ShowUnder(m_pointer);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || m_dragFrom < 0) return;
        const int from = m_dragFrom, to = IndexAt(e->position().toPoint());
        // The drag ends whether or not a swap follows, so the frames disappear even after a drop
        // outside the swatches.
        m_dragFrom = m_dropOn = -1;
        update();
        if (to >= 0 && to != from && m_actions.swap) {
            m_current = to;
            // The modifiers at the moment of release decide, not those at the press.
            const bool coloursOnly = (e->modifiers() & Qt::ShiftModifier) != 0;
            Later([this, from, to, coloursOnly] { m_actions.swap(from, to, coloursOnly); });
        }
        ShowUnder(e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // Qt delivers the second press as a double-click, so no drag starts, and the release after
        // it finds m_dragFrom at -1 and returns.
        m_dragFrom = m_dropOn = -1;
        m_pointer = e->position().toPoint();
        const int k = IndexAt(m_pointer);
        if (k >= 0) Edit(k);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The key's own event may not count it among the modifiers yet.
        if (m_dragFrom >= 0 && e->key() == Qt::Key_Shift) {
            ShowDrag(e->modifiers() | Qt::ShiftModifier);
            return;
        }
        int step = 0;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Has(m_current)) Edit(m_current);
            return;
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_Up: step = -kColumns; break;
        case Qt::Key_Down: step = kColumns; break;
        // The base class ignores the key, so it travels on to the parent; this is how Escape
        // reaches PaletteWidget.
        default: QWidget::keyPressEvent(e); return;
        }
        const int next = m_current + step;
        // Left and Right run on across row ends, from 16 to 15 for instance. A step off the
        // palette, such as Up from 5 to -11, leaves the current swatch unchanged.
        if (Has(next)) {
            m_current = next;
            m_status->setText(DescribeIndex(m_current));
            update();
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (m_dragFrom >= 0 && e->key() == Qt::Key_Shift) ShowDrag(e->modifiers() & ~Qt::ShiftModifier);
        QWidget::keyReleaseEvent(e);
    }
    void leaveEvent(QEvent*) override {
        m_pointer = QPoint(-1, -1);
        // During a drag the text about the drop stays in place.
        if (m_dragFrom < 0) ShowUnder(m_pointer);
    }
    void focusInEvent(QFocusEvent* e) override {
        update();
        QWidget::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        update();
        QWidget::focusOutEvent(e);
    }

private:
    static QRect CellRect(int k) { return QRect((k % kColumns) * kCell, (k / kColumns) * kCell, kCell, kCell); }
    bool Has(int k) const { return k >= 0 && std::size_t(k) < m_contents.colours.size(); }
    // An index without a count is not known to be unused, so it gets no cross.
    bool IsUnused(int k) const {
        return std::size_t(k) < m_contents.pixels.size() && m_contents.pixels[std::size_t(k)] == 0;
    }
    int IndexAt(QPoint p) const {
        // Negative positions must go first: integer division rounds towards zero, so x = -5 would
        // land in column 0.
        if (p.x() < 0 || p.y() < 0) return -1;
        const int column = p.x() / kCell, row = p.y() / kCell;
        const int k = row * kColumns + column;
        // The column check keeps the closing line at x = 256 from counting as column 16, which in
        // row 0 would give index 16, the first swatch of the next row.
        return column < kColumns && row < kColumns && Has(k) ? k : -1;
    }
    // The caller must have checked Has(k), as the colour is read without a bounds check; pixels
    // and entries may be shorter and then count as not known.
    QString DescribeIndex(int k) const {
        const std::size_t i = std::size_t(k);
        std::optional<std::uint64_t> pixels;
        std::optional<std::uint32_t> entries;
        if (i < m_contents.pixels.size()) pixels = m_contents.pixels[i];
        if (i < m_contents.entries.size()) entries = m_contents.entries[i];
        return QtPaletteWindow::Describe(k, m_contents.colours[i], FullRangeOf(k), pixels, entries);
    }
    std::uint32_t FullRangeOf(int k) const {
        const std::size_t i = std::size_t(k);
        return i < m_contents.fullRange.size() ? m_contents.fullRange[i] : m_contents.colours[i];
    }
    void ShowUnder(QPoint p) {
        const int k = IndexAt(p);
        m_status->setText(k >= 0 ? DescribeIndex(k) : QString());
    }
    // What releasing the button now would do.
    void ShowDrag(Qt::KeyboardModifiers modifiers) {
        if (m_dropOn < 0 || m_dropOn == m_dragFrom) {
            m_status->setText(QStringLiteral("Drop on another swatch to swap the two (Shift: the colours only)"));
            return;
        }
        if (modifiers & Qt::ShiftModifier)
            m_status->setText(QStringLiteral("Swap the colours of %1 and %2 only: their pixels keep their indices, "
                                             "so the pictures change")
                                  .arg(m_dragFrom)
                                  .arg(m_dropOn));
        else
            m_status->setText(QStringLiteral("Swap %1 and %2 with their pixels: the pictures stay the same "
                                             "(Shift: the colours only)")
                                  .arg(m_dragFrom)
                                  .arg(m_dropOn));
    }
    // Starts from the full-range colour, because setColour takes its value in that range too.
    // Cancelling sends nothing.
    void Edit(int k) {
        if (!m_actions.setColour || !Has(k)) return;
        const std::uint32_t initial = FullRangeOf(k);
        const QString title =
            QStringLiteral("Colour of Index %1 (the library keeps six bits a component: 0 to 63)").arg(k);
        const auto chosen = (m_chooser ? m_chooser : DesktopColourDialog)(window(), title, initial);
        if (chosen) Later([this, k, colour = *chosen] { m_actions.setColour(k, colour); });
    }
    // An action runs from the event loop, not inside the handler of the
    // event that asked for it.
    template <class Work>
    void Later(Work work) {
        // With this as the context object, Qt drops the queued call if the grid is destroyed
        // before it runs.
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    }

    QLabel* m_status;
    QtPaletteWindow::Actions& m_actions;
    QtPaletteWindow::ColourChooser& m_chooser;
    QtPaletteWindow::Contents m_contents;
    QPoint m_pointer{-1, -1};
    int m_current = 0;
    int m_dragFrom = -1;  // the swatch pressed, while the button is held
    int m_dropOn = -1;    // the swatch under the pointer meanwhile
};

// The tool window around grid and status line. It owns the actions and the chooser that the grid
// refers to.
class PaletteWidget : public QWidget {
public:
    PaletteWidget(QWidget* owner, const QString& title, QtPaletteWindow::Source source,
                  QtPaletteWindow::Actions actions)
        : QWidget(owner, Qt::Tool), m_source(std::move(source)), m_actions(std::move(actions)) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        status = new QLabel(this);
        status->setMinimumWidth(kColumns * kCell);
        status->setWordWrap(true);
        grid = new SwatchGrid(status, m_actions, chooser, this);
        layout->addWidget(grid);
        layout->addWidget(status);
        // The window always takes the layout's size hint and cannot be resized by the user.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // Room for the longest line the status shows.
        status->setMinimumHeight(status->fontMetrics().lineSpacing() * 3);
    }
    void Refresh() { grid->SetContents(m_source ? m_source() : QtPaletteWindow::Contents{}); }

    // Beside the owner, on the side with room, and inside the owner's screen.
    void PlaceBesideOwner() {
        QWidget* owner = parentWidget();
        if (!owner) return;
        // Before the first showing the layout has not yet sized the window, and the placement
        // below needs its size.
        adjustSize();
        const QRect frame = owner->frameGeometry();
        QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QSize size = frameGeometry().size().expandedTo(sizeHint());
        QPoint at(frame.right() + 1 + kGap, frame.top());
        // QRect::right() is the last pixel inside, hence the + 1. On a screen of 0 to 1919, an
        // owner from 200 to 1799 and a window 280 wide give 1808, which would end at 2088; the
        // left side gives 200 - 8 - 280 = -88, which the clamp turns into 0.
        if (at.x() + size.width() > room.right() + 1) at.setX(frame.left() - kGap - size.width());
        // std::clamp needs an upper bound no lower than the lower one. For a window wider than the
        // screen area, std::max ensures that, and the left edge stays visible.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
        move(at);
    }

    SwatchGrid* grid;
    QLabel* status;
    QtPaletteWindow::ColourChooser chooser;

protected:
    void showEvent(QShowEvent*) override { Refresh(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    QtPaletteWindow::Source m_source;
    QtPaletteWindow::Actions m_actions;
};

// The cast holds because m_window is only ever set to a PaletteWidget, in the constructor.
PaletteWidget* Of(const QPointer<QWidget>& w) { return static_cast<PaletteWidget*>(w.data()); }

}  // namespace

QtPaletteWindow::QtPaletteWindow(QWidget* owner, const QString& title, Source source, Actions actions)
    : m_window(new PaletteWidget(owner, title, std::move(source), std::move(actions))) {
}  // owned by its owner, or deleted below

// If the owner has already deleted the widget, the pointer is null and the delete does nothing.
QtPaletteWindow::~QtPaletteWindow() { delete m_window.data(); }

void QtPaletteWindow::Show(bool show) {
    if (!m_window) return;
    if (show) {
        // Only a hidden window is placed, so one the user has moved stays where it is when
        // Show(true) is called again.
        if (!m_window->isVisible()) Of(m_window)->PlaceBesideOwner();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        // The grid needs the focus for the arrow keys and Enter to work at once.
        Of(m_window)->grid->setFocus();
    } else {
        m_window->hide();
    }
}

bool QtPaletteWindow::IsVisible() const { return m_window && m_window->isVisible(); }

void QtPaletteWindow::Refresh() {
    if (m_window) Of(m_window)->Refresh();
}

// An empty chooser brings back the desktop's dialog.
void QtPaletteWindow::SetColourChooser(ColourChooser chooser) {
    if (m_window) Of(m_window)->chooser = std::move(chooser);
}

QWidget* QtPaletteWindow::Window() const { return m_window.data(); }
QWidget* QtPaletteWindow::Grid() const { return m_window ? Of(m_window)->grid : nullptr; }
QString QtPaletteWindow::StatusText() const { return m_window ? Of(m_window)->status->text() : QString(); }
std::vector<std::uint32_t> QtPaletteWindow::Colours() const {
    return m_window ? Of(m_window)->grid->Colours() : std::vector<std::uint32_t>{};
}

// The index is not checked. Index 17 is column 1, row 1, so its centre is (24, 24).
QPoint QtPaletteWindow::CentreOf(int index) {
    return QPoint((index % kColumns) * kCell + kCell / 2, (index / kColumns) * kCell + kCell / 2);
}

QString QtPaletteWindow::Describe(int index, std::uint32_t shown, std::uint32_t fullRange,
                                  std::optional<std::uint64_t> pixels, std::optional<std::uint32_t> entries) {
    // The hex value comes from fullRange, the three numbers from shown: 0xFC8000 as shown reads 63
    // 32 0.
    QString text = QString::asprintf("Index %d: #%06x, six-bit %d %d %d", index, unsigned(fullRange & 0xFFFFFF),
                                     SixBit(shown >> 16 & 0xFF), SixBit(shown >> 8 & 0xFF), SixBit(shown & 0xFF));
    if (pixels && *pixels == 0) {
        text += QStringLiteral(", unused");
    } else if (pixels) {
        text += QStringLiteral(", %1 pixel%2").arg(*pixels).arg(*pixels == 1 ? "" : "s");
        // Entries are named only along with a known pixel count above zero, as in "5 pixels in 2
        // entries".
        if (entries) text += QStringLiteral(" in %1 entr%2").arg(*entries).arg(*entries == 1 ? "y" : "ies");
    }
    return text;
}
