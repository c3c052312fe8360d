// View > Palette: the library's 256 colours in a small modeless window of
// swatches, following the library of the frame it belongs to, with the use
// of each index; colours are edited and swapped there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/PaletteOps.h"
#include "platform/qt/QtPaletteWindow.h"

class CFrameWnd;
class CZEBkitDoc;

class CPaletteWindow {
public:
    explicit CPaletteWindow(CFrameWnd& frame);
    ~CPaletteWindow();
    CPaletteWindow(const CPaletteWindow&) = delete;
    CPaletteWindow& operator=(const CPaletteWindow&) = delete;

    void Toggle();
    bool IsVisible() const;
    // Shows the library's colours as they are now, if the window is visible.
    void Refresh();
    // Made on first use, once the frame's window exists.
    QtPaletteWindow& Window();

private:
    QtPaletteWindow::Contents Contents();
    // One palette operation on the open library, reported when it fails.
    void Edit(const std::function<void(CZEBkitDoc&)>& edit);

    CFrameWnd& m_frame;
    std::unique_ptr<QtPaletteWindow> m_window;
    // The usage last counted, and for which library and state of it.
    paletteops::Usage m_usage;
    const CZEBkitDoc* m_countedDoc = nullptr;
    std::uint64_t m_countedAt = 0;
};
