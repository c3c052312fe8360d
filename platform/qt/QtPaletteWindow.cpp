#include "platform/qt/QtPaletteWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int kColumns = 16;
constexpr int kCell = 16;           // pixels per swatch, the grid line included

class SwatchGrid : public QWidget {
public:
    explicit SwatchGrid(QLabel* status, QWidget* parent) : QWidget(parent), m_status(status) {
        setMouseTracking(true);
        setFixedSize(kColumns * kCell + 1, kColumns * kCell + 1);
    }

    void SetColours(std::vector<std::uint32_t> colours) {
        if (colours.size() > std::size_t(kColumns * kColumns)) colours.resize(kColumns * kColumns);
        if (colours == m_colours) return;
        m_colours = std::move(colours);
        ShowUnder(m_pointer);
        update();
    }
    const std::vector<std::uint32_t>& Colours() const { return m_colours; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor line = palette().color(QPalette::Mid);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        for (int k = 0; k < kColumns * kColumns; ++k) {
            const QRect cell((k % kColumns) * kCell, (k / kColumns) * kCell, kCell, kCell);
            if (std::size_t(k) < m_colours.size())
                painter.fillRect(cell.adjusted(1, 1, 0, 0), QColor::fromRgb(m_colours[std::size_t(k)]));
            painter.setPen(line);
            painter.drawRect(cell);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_pointer = e->position().toPoint();
        ShowUnder(m_pointer);
    }
    void leaveEvent(QEvent*) override {
        m_pointer = QPoint(-1, -1);
        ShowUnder(m_pointer);
    }

private:
    void ShowUnder(QPoint p) {
        const int column = p.x() / kCell, row = p.y() / kCell;
        const int index = row * kColumns + column;
        const bool on = p.x() >= 0 && p.y() >= 0 && column < kColumns && row < kColumns &&
                        std::size_t(index) < m_colours.size();
        m_status->setText(on ? QtPaletteWindow::Describe(index, m_colours[std::size_t(index)]) : QString());
    }

    QLabel* m_status;
    std::vector<std::uint32_t> m_colours;
    QPoint m_pointer{-1, -1};
};

class PaletteWidget : public QWidget {
public:
    PaletteWidget(QWidget* owner, const QString& title, QtPaletteWindow::Source source)
        : QWidget(owner, Qt::Tool), m_source(std::move(source)) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        status = new QLabel(this);
        status->setMinimumWidth(kColumns * kCell);
        grid = new SwatchGrid(status, this);
        layout->addWidget(grid);
        layout->addWidget(status);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    void Refresh() { grid->SetColours(m_source ? m_source() : std::vector<std::uint32_t>{}); }

    SwatchGrid* grid;
    QLabel* status;

protected:
    void showEvent(QShowEvent*) override { Refresh(); }

private:
    QtPaletteWindow::Source m_source;
};

PaletteWidget* Of(const QPointer<QWidget>& w) { return static_cast<PaletteWidget*>(w.data()); }

}  // namespace

QtPaletteWindow::QtPaletteWindow(QWidget* owner, const QString& title, Source source)
    : m_window(new PaletteWidget(owner, title, std::move(source))) {}  // owned by its owner, or deleted below

QtPaletteWindow::~QtPaletteWindow() { delete m_window.data(); }

void QtPaletteWindow::Show(bool show) {
    if (!m_window) return;
    if (show) {
        m_window->show();
        m_window->raise();
    } else {
        m_window->hide();
    }
}

bool QtPaletteWindow::IsVisible() const { return m_window && m_window->isVisible(); }

void QtPaletteWindow::Refresh() {
    if (m_window) Of(m_window)->Refresh();
}

QWidget* QtPaletteWindow::Window() const { return m_window.data(); }
QWidget* QtPaletteWindow::Grid() const { return m_window ? Of(m_window)->grid : nullptr; }
QString QtPaletteWindow::StatusText() const { return m_window ? Of(m_window)->status->text() : QString(); }
std::vector<std::uint32_t> QtPaletteWindow::Colours() const {
    return m_window ? Of(m_window)->grid->Colours() : std::vector<std::uint32_t>{};
}

QString QtPaletteWindow::Describe(int index, std::uint32_t colour) {
    const int r = int(colour >> 16 & 0xFF), g = int(colour >> 8 & 0xFF), b = int(colour & 0xFF);
    return QString::asprintf("Index %d: #%02x%02x%02x (%d, %d, %d)", index, r, g, b, r, g, b);
}
