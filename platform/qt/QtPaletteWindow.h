// A small modeless window that shows up to 256 colours as a 16 x 16 grid of
// swatches, with a status line naming the index and colour under the
// pointer. It asks its source for the colours whenever it is shown and
// whenever its owner calls Refresh (the frame does, while the program is idle).
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

class QtPaletteWindow {
public:
    // 0x00RRGGBB per colour, at most 256; none: there is no palette, and the
    // grid shows empty.
    using Source = std::function<std::vector<std::uint32_t>()>;

    QtPaletteWindow(QWidget* owner, const QString& title, Source source);
    ~QtPaletteWindow();
    QtPaletteWindow(const QtPaletteWindow&) = delete;
    QtPaletteWindow& operator=(const QtPaletteWindow&) = delete;

    void Show(bool show);
    bool IsVisible() const;
    // Asks the source again now.
    void Refresh();

    // The window's parts, for tests: the whole window, its grid and its status text.
    QWidget* Window() const;
    QWidget* Grid() const;
    QString StatusText() const;
    std::vector<std::uint32_t> Colours() const;

    // Status line text for a colour.
    static QString Describe(int index, std::uint32_t colour);

private:
    QPointer<QWidget> m_window;
};
