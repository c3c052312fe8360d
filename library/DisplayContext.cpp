#include "library/DisplayContext.h"

#include "platform/framework/WinApp.h"

CMainWindowDC::CMainWindowDC() : CClientDC(AfxGetMainWnd()) {}

CForegroundPalette::CForegroundPalette(gdi::CDC& dc, gdi::CPalette* palette) : m_dc(dc) {
    if (!palette) return;
    m_previous = dc.SelectPalette(palette, gdi::FALSE);
    m_selected = true;
    dc.RealizePalette();
}

CForegroundPalette::~CForegroundPalette() {
    if (m_selected) m_dc.SelectPalette(m_previous, gdi::FALSE);
}
