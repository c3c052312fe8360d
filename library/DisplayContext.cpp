#include "library/DisplayContext.h"

#include "platform/framework/WinApp.h"

CMainWindowDC::CMainWindowDC() : CClientDC(AfxGetMainWnd()) {}

CForegroundPalette::CForegroundPalette(gdi::CDC& dc, gdi::CPalette* palette) : m_selection(dc, palette) {
    if (palette) dc.RealizePalette();
}

CForegroundPalette::~CForegroundPalette() = default;
