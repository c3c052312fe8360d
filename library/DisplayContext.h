// The device context through which the library reaches the display's colour
// table and creates its bitmaps, and the foreground selection of the library
// palette into it. The palette display has one colour table per process, so
// no window is involved.
#pragma once

#include "platform/graphics/GdiObjects.h"

// The display's screen context. Raises the resource error when none can be had.
class CDisplayDC : public gdi::CDC {
public:
    CDisplayDC();
    ~CDisplayDC() override;
    CDisplayDC(const CDisplayDC&) = delete;
    CDisplayDC& operator=(const CDisplayDC&) = delete;
};

// Selects a palette as the foreground palette of a context and realises it;
// selects the previous palette back on destruction (without realising it
// again). With a null palette it does nothing.
class CForegroundPalette {
public:
    CForegroundPalette(gdi::CDC& dc, gdi::CPalette* palette);
    ~CForegroundPalette();
    CForegroundPalette(const CForegroundPalette&) = delete;
    CForegroundPalette& operator=(const CForegroundPalette&) = delete;

private:
    gdi::CSelection m_selection;
};
