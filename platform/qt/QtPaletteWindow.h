// A small modeless window that shows up to 256 colours as a 16 x 16 grid of
// swatches, with a status line naming the index, colour and use of the
// swatch under the pointer; unused indices are marked. It asks its source
// for the colours whenever it is shown and whenever its owner calls Refresh
// (the frame does, while the program is idle).
//
// A double-click on a swatch, or Enter on the current one, asks for a new
// colour through the desktop's colour dialog. Dragging a swatch onto another
// swaps the two, the pixels with them; with Shift held, the colours only.
// Escape closes the window.
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

class QtPaletteWindow {
public:
    struct Contents {
        // 0x00RRGGBB per colour as the screen shows it (each component six
        // bits shifted left by two), at most 256; none: there is no
        // library, and the grid shows empty.
        std::vector<std::uint32_t> colours;
        // The same colours as files for other programs get them (the full
        // range); empty: as shown.
        std::vector<std::uint32_t> fullRange;
        // Per colour: pixels of that value, and entries holding one (empty: not known).
        std::vector<std::uint64_t> pixels;
        std::vector<std::uint32_t> entries;
    };
    using Source = std::function<Contents()>;
    // What the user asked for; the owner carries it out (and refreshes).
    struct Actions {
        std::function<void(int index, std::uint32_t colour)> setColour;  // 0x00RRGGBB, full range
        std::function<void(int from, int to, bool coloursOnly)> swap;
    };
    // Asks for a colour, starting from initial (0x00RRGGBB); nothing when
    // the user cancels. The default is the desktop's colour dialog.
    using ColourChooser = std::function<std::optional<std::uint32_t>(QWidget* parent, const QString& title,
                                                                     std::uint32_t initial)>;

    QtPaletteWindow(QWidget* owner, const QString& title, Source source, Actions actions = {});
    ~QtPaletteWindow();
    QtPaletteWindow(const QtPaletteWindow&) = delete;
    QtPaletteWindow& operator=(const QtPaletteWindow&) = delete;

    // Showing a hidden window puts it beside its owner, inside the screen.
    void Show(bool show);
    bool IsVisible() const;
    // Asks the source again now.
    void Refresh();
    void SetColourChooser(ColourChooser chooser);

    // The window's parts, for tests: the whole window, its grid and its status text.
    QWidget* Window() const;
    QWidget* Grid() const;
    QString StatusText() const;
    std::vector<std::uint32_t> Colours() const;
    // The swatch of an index, in the grid's coordinates.
    static QPoint CentreOf(int index);

    // Status line text for a colour as the screen shows it and at the full
    // range, with its use when known.
    static QString Describe(int index, std::uint32_t shown, std::uint32_t fullRange,
                            std::optional<std::uint64_t> pixels = {}, std::optional<std::uint32_t> entries = {});

private:
    QPointer<QWidget> m_window;
};
