#include "platform/framework/ScrollView.h"

#include <algorithm>

#include "platform/framework/Backend.h"

const CRuntimeClass* CScrollView::GetThisClass() { return AbstractClass<CScrollView, CView>("CScrollView"); }

const MessageMap CScrollView::messageMap{&CView::messageMap,
                                         {
                                             OnWmSize(&CScrollView::OnSize),
                                             OnWmScroll(WM_HSCROLL, &CScrollView::OnHScroll),
                                             OnWmScroll(WM_VSCROLL, &CScrollView::OnVScroll),
                                             OnWmMouseWheel(&CScrollView::OnMouseWheel),
                                         }};

CScrollView::CScrollView() = default;

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    const int oldMapMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_totalDev = SIZE{std::max<LONG>(total.cx, 0), std::max<LONG>(total.cy, 0)};
    m_pageDev = page;
    m_lineDev = line;
    if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
    if (IsWindow()) {
        UpdateBars();
        if (oldMapMode != m_nMapMode) Invalidate(TRUE);
    }
}

void CScrollView::UpdateBars() {
    if (m_inUpdateBars) return;
    m_inUpdateBars = true;
    RECT client;
    GetClientRect(&client);
    const SIZE bar = m_pImpl ? m_pImpl->ScrollBarExtent() : SIZE{};
    // The client area as it would be without bars.
    LONG fullW = client.right - client.left + (m_barShown[1] ? bar.cx : 0);
    LONG fullH = client.bottom - client.top + (m_barShown[0] ? bar.cy : 0);
    bool needH = m_totalDev.cx > fullW;
    bool needV = m_totalDev.cy > fullH;
    if (needH && !needV) needV = m_totalDev.cy > fullH - bar.cy;
    if (needV && !needH) needH = m_totalDev.cx > fullW - bar.cx;
    const LONG viewW = fullW - (needV ? bar.cx : 0);
    const LONG viewH = fullH - (needH ? bar.cy : 0);

    POINT pos = m_pos;
    pos.x = needH ? std::clamp<LONG>(pos.x, 0, std::max<LONG>(0, m_totalDev.cx - viewW)) : 0;
    pos.y = needV ? std::clamp<LONG>(pos.y, 0, std::max<LONG>(0, m_totalDev.cy - viewH)) : 0;
    const bool moved = pos.x != m_pos.x || pos.y != m_pos.y;
    m_pos = pos;
    m_barShown[0] = needH;
    m_barShown[1] = needV;
    if (m_pImpl) {
        m_pImpl->SetScrollBar(SB_HORZ, m_totalDev.cx, std::max<LONG>(viewW, 0), m_pos.x, needH);
        m_pImpl->SetScrollBar(SB_VERT, m_totalDev.cy, std::max<LONG>(viewH, 0), m_pos.y, needV);
    }
    m_inUpdateBars = false;
    if (moved) Invalidate(TRUE);
}

void CScrollView::ScrollToPosition(POINT position) {
    RECT client;
    GetClientRect(&client);
    const LONG maxX = m_barShown[0] ? std::max<LONG>(0, m_totalDev.cx - (client.right - client.left)) : 0;
    const LONG maxY = m_barShown[1] ? std::max<LONG>(0, m_totalDev.cy - (client.bottom - client.top)) : 0;
    POINT pos{std::clamp<LONG>(position.x, 0, maxX), std::clamp<LONG>(position.y, 0, maxY)};
    if (pos.x == m_pos.x && pos.y == m_pos.y) return;
    m_pos = pos;
    if (m_pImpl) {
        m_pImpl->SetScrollBar(SB_HORZ, m_totalDev.cx, client.right - client.left, m_pos.x, m_barShown[0]);
        m_pImpl->SetScrollBar(SB_VERT, m_totalDev.cy, client.bottom - client.top, m_pos.y, m_barShown[1]);
    }
    Invalidate(TRUE);
}

void CScrollView::OnPrepareDC(gdi::CDC* dc, CPrintInfo* info) {
    CView::OnPrepareDC(dc, info);
    if (dc) dc->SetViewportOrg(-m_pos.x, -m_pos.y);
}

void CScrollView::OnSize(UINT, int, int) {
    if (m_nMapMode != 0) UpdateBars();
}

void CScrollView::OnScroll(int bar, UINT code, UINT position) {
    const bool horz = bar == SB_HORZ;
    LONG current = horz ? m_pos.x : m_pos.y;
    const LONG line = horz ? m_lineDev.cx : m_lineDev.cy;
    const LONG page = horz ? m_pageDev.cx : m_pageDev.cy;
    const LONG total = horz ? m_totalDev.cx : m_totalDev.cy;
    LONG target = current;
    switch (code) {
    case SB_LINEUP: target = current - line; break;
    case SB_LINEDOWN: target = current + line; break;
    case SB_PAGEUP: target = current - page; break;
    case SB_PAGEDOWN: target = current + page; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = total; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: target = LONG(position); break;
    default: return;
    }
    ScrollToPosition(horz ? POINT{target, m_pos.y} : POINT{m_pos.x, target});
}

void CScrollView::OnHScroll(UINT code, UINT position) { OnScroll(SB_HORZ, code, position); }
void CScrollView::OnVScroll(UINT code, UINT position) { OnScroll(SB_VERT, code, position); }

BOOL CScrollView::OnMouseWheel(UINT flags, short delta, POINT) {
    // The vertical bar takes the wheel; a view that only scrolls sideways gets it there.
    const bool vert = m_barShown[1];
    if (!vert && !m_barShown[0]) return FALSE;
    const LONG line = vert ? m_lineDev.cy : m_lineDev.cx;
    const LONG page = vert ? m_pageDev.cy : m_pageDev.cx;
    LONG move = (flags & (MK_CONTROL | MK_SHIFT)) ? page : (-LONG(delta) * 3 / 120) * line;
    if (flags & (MK_CONTROL | MK_SHIFT)) move = delta > 0 ? -page : page;
    move = std::clamp<LONG>(move, -page, page);
    if (move == 0) return FALSE;
    ScrollToPosition(vert ? POINT{m_pos.x, m_pos.y + move} : POINT{m_pos.x + move, m_pos.y});
    return TRUE;
}
