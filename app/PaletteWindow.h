// View > Palette: the library's 256 colours in a small modeless window of
// swatches, following the library of the frame it belongs to.
#pragma once

#include <memory>

class CFrameWnd;
class QtPaletteWindow;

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
    CFrameWnd& m_frame;
    std::unique_ptr<QtPaletteWindow> m_window;
};
