// The device context through which the library reads the display's colour
// table and creates its bitmaps, and the foreground selection of the library
// palette into it. Kept in one place so that the choice of window is made once.
#pragma once

#include "platform/framework/ClientDC.h"
#include "platform/graphics/GdiObjects.h"

// A context for the main window's client area; while there is no main window
// (headless, or a file opened at start-up), the screen's. Raises the resource
// error when none can be had.
class CMainWindowDC : public CClientDC {
public:
    CMainWindowDC();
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
