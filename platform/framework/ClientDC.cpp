#include "platform/framework/ClientDC.h"

#include "platform/framework/Exceptions.h"

CClientDC::CClientDC(CWnd* window) : m_pWnd(window) {
    // One colour table serves every window, so a window's context is the screen's.
    gdi::HDC dc = gdi::GetDC(nullptr);
    if (!dc) AfxThrowResourceException();
    Attach(dc);
}

CClientDC::~CClientDC() {
    gdi::HDC dc = Detach();
    if (dc) gdi::ReleaseDC(nullptr, dc);
}
