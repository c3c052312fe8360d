// Device contexts tied to windows.
//
//   CClientDC dc(AfxGetMainWnd());  // the main window's client area; the screen when null
//   dc.SelectPalette(...); ...
//
// For a view, OnPrepareDC(&dc) moves the context by the scroll position.
#pragma once

#include "platform/framework/WaitCursor.h"
#include "platform/framework/Wnd.h"
#include "platform/graphics/GdiObjects.h"

// A context for a window's client area: the display's screen context (the
// palette display has one colour table for all windows), clipped to the
// window's client rectangle. With no window, the whole screen's.
// Raises CResourceException when no context can be had.
class CClientDC : public gdi::CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;
    CWnd* m_pWnd;
};
