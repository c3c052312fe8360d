#include "platform/framework/ClientDC.h"

#include "platform/framework/Backend.h"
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

CWaitCursor::CWaitCursor() {
    if (Backend* backend = AfxGetBackend()) backend->SetWaitCursor(true);
}

CWaitCursor::~CWaitCursor() {
    if (Backend* backend = AfxGetBackend()) backend->SetWaitCursor(false);
}

void CWaitCursor::Restore() {
    if (Backend* backend = AfxGetBackend()) {
        backend->SetWaitCursor(false);
        backend->SetWaitCursor(true);
    }
}
