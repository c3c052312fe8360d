#include "library/DisplayContext.h"

#include "platform/framework/Exceptions.h"

CMainWindowDC::CMainWindowDC() {
    gdi::HDC dc = gdi::GetDC(nullptr);
    if (!dc) AfxThrowResourceException();
    Attach(dc);
}

CMainWindowDC::~CMainWindowDC() {
    gdi::ReleaseDC(nullptr, Detach());
}

CForegroundPalette::CForegroundPalette(gdi::CDC& dc, gdi::CPalette* palette) : m_dc(dc) {
    if (!palette) return;
    m_previous = dc.SelectPalette(palette, gdi::FALSE);
    m_selected = true;
    dc.RealizePalette();
}

CForegroundPalette::~CForegroundPalette() {
    if (m_selected) m_dc.SelectPalette(m_previous, gdi::FALSE);
}
