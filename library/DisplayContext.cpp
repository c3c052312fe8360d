/*
 * Holds the screen's device context for an object's lifetime, and realises palettes selected into
 * a context.
 */
#include "library/DisplayContext.h"

#include "platform/framework/Exceptions.h"

CDisplayDC::CDisplayDC() {
    gdi::HDC dc = gdi::GetDC(nullptr);
    if (!dc) AfxThrowResourceException();
    Attach(dc);
}

CDisplayDC::~CDisplayDC() {
    // Detached before the base destructor runs, since GetDC pairs with ReleaseDC.
    if (gdi::HDC dc = Detach()) gdi::ReleaseDC(nullptr, dc);
}

CForegroundPalette::CForegroundPalette(gdi::CDC& dc, gdi::CPalette* palette) : m_selection(dc, palette) {
    if (palette) dc.RealizePalette();
}

CForegroundPalette::~CForegroundPalette() = default;
