/*
 * Scrolls a view over a drawing of fixed total size, with the position held in m_pos as the
 * drawing offset at the window's top left. SetScrollSizes and size messages lead to UpdateBars,
 * which decides which bars show and pulls the position back into range. Bar messages, wheel turns
 * and requests to show a rectangle are each turned into a target and end in ScrollToPosition,
 * which clamps it, updates the bars and repaints. OnPrepareDC then shifts the drawing by that
 * position.
 */
#include "platform/framework/ScrollView.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/framework/Backend.h"

const CRuntimeClass* CScrollView::GetThisClass() { return AbstractClass<CScrollView, CView>("CScrollView"); }

const MessageMap CScrollView::messageMap{&CView::messageMap,
                                         {
                                             OnWmSize(&CScrollView::OnSize),
                                             OnWmScroll(WM_HSCROLL, &CScrollView::OnHScroll),
                                             OnWmScroll(WM_VSCROLL, &CScrollView::OnVScroll),
                                         }};

CScrollView::CScrollView() = default;

// Negative totals become zero. A zero page is taken as a tenth of the total and a zero line as a
// tenth of the page: a width of 1000 gives a page of 100 and a line of 10. Without a window the
// sizes are only stored.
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
    // Setting a bar can resize the client area and come back here through OnSize; the flag stops
    // that recursion.
    if (m_inUpdateBars) return;
    m_inUpdateBars = true;
    RECT client;
    GetClientRect(&client);
    const SIZE bar = m_pImpl ? m_pImpl->ScrollBarExtent() : SIZE{};
    // The client area as it would be without bars.
    LONG fullW = client.right - client.left + (m_barShown[1] ? bar.cx : 0);
    // The bars already showing have been taken out of the client area, so they are added back.
    // Otherwise the result would depend on which bars the last call had shown.
    LONG fullH = client.bottom - client.top + (m_barShown[0] ? bar.cy : 0);
    bool needH = m_totalDev.cx > fullW;
    bool needV = m_totalDev.cy > fullH;
    // One bar takes room from the other axis and can make the second necessary. With 200 x 100
    // available, bars 16 thick and a drawing of 300 x 90, the horizontal bar leaves a height of
    // 84, so the vertical one is needed too and the view becomes 184 x 84.
    if (needH && !needV) needV = m_totalDev.cy > fullH - bar.cy;
    if (needV && !needH) needH = m_totalDev.cx > fullW - bar.cx;
    const LONG viewW = fullW - (needV ? bar.cx : 0);
    const LONG viewH = fullH - (needH ? bar.cy : 0);

    POINT pos = m_pos;
    // An axis without a bar goes back to 0, as the user would have no bar to return it with.
    pos.x = needH ? std::clamp<LONG>(pos.x, 0, std::max<LONG>(0, m_totalDev.cx - viewW)) : 0;
    pos.y = needV ? std::clamp<LONG>(pos.y, 0, std::max<LONG>(0, m_totalDev.cy - viewH)) : 0;
    const bool moved = pos.x != m_pos.x || pos.y != m_pos.y;
    // Position and bar flags are stored before the backend is called, so code it triggers reads
    // the new state.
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

// The client area here already excludes the visible bars, so total minus client is the furthest
// position: a width of 300 seen through 184 stops at 116. A target that clamps to the present
// position causes no repaint.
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

namespace {

// Sums are formed in 64 bits and cut to the LONG range here, so a huge step ends at a limit
// instead of wrapping round.
LONG ClampToLong(std::int64_t v) {
    return LONG(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

}  // namespace

void CScrollView::ScrollBy(LONG dx, LONG dy) {
    ScrollToPosition(POINT{ClampToLong(std::int64_t(m_pos.x) + dx), ClampToLong(std::int64_t(m_pos.y) + dy)});
}

// Moves each axis by the least that brings the rectangle into view. At position 100 with a view of
// 50, a span of 140 to 170 ends beyond 150 and gives 120, while 110 to 140 changes nothing.
void CScrollView::ScrollToShow(const RECT& rect) {
    const SIZE view = GetViewSize();
    auto axis = [](LONG pos, LONG low, LONG high, LONG size) -> LONG {
        if (high - low > size) return low;  // too large: its start shows
        if (low < pos) return low;
        if (high > pos + size) return high - size;
        return pos;
    };
    ScrollToPosition(POINT{axis(m_pos.x, rect.left, rect.right, view.cx), axis(m_pos.y, rect.top, rect.bottom, view.cy)});
}

SIZE CScrollView::GetViewSize() const {
    RECT client;
    GetClientRect(&client);
    return SIZE{std::max<LONG>(0, client.right - client.left), std::max<LONG>(0, client.bottom - client.top)};
}

void CScrollView::OnPrepareDC(gdi::CDC* dc, CPrintInfo* info) {
    CView::OnPrepareDC(dc, info);
    // The origin is negative so that the drawing point at m_pos lands on the window's top left
    // pixel. It is set after the base class has prepared the context, so that this origin stands.
    if (dc) dc->SetViewportOrg(-m_pos.x, -m_pos.y);
}

void CScrollView::OnSize(UINT, int, int) {
    // With a map mode of 0 a resize leaves the bars alone.
    if (m_nMapMode != 0) UpdateBars();
}

void CScrollView::OnScroll(int bar, UINT code, UINT position) {
    const bool horz = bar == SB_HORZ;
    LONG current = horz ? m_pos.x : m_pos.y;
    const LONG line = horz ? m_lineDev.cx : m_lineDev.cy;
    const LONG page = horz ? m_pageDev.cx : m_pageDev.cy;
    const LONG total = horz ? m_totalDev.cx : m_totalDev.cy;
    std::int64_t target = current;
    switch (code) {
    case SB_LINEUP: target = std::int64_t(current) - line; break;
    case SB_LINEDOWN: target = std::int64_t(current) + line; break;
    case SB_PAGEUP: target = std::int64_t(current) - page; break;
    case SB_PAGEDOWN: target = std::int64_t(current) + page; break;
    case SB_TOP: target = 0; break;
    // This lies beyond the last valid position; ScrollToPosition clamps it to the end.
    case SB_BOTTOM: target = total; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message has room for 16 bits of the thumb's place; the bar
        // itself knows all of it, as a long drawing needs.
        int track = 0;
        target = m_pImpl && m_pImpl->GetScrollTrackPos(bar, &track) ? track : LONG(position);
        break;
    }
    // Other codes leave the position as it is.
    default: return;
    }
    const LONG to = ClampToLong(target);
    ScrollToPosition(horz ? POINT{to, m_pos.y} : POINT{m_pos.x, to});
}

void CScrollView::OnHScroll(UINT code, UINT position) { OnScroll(SB_HORZ, code, position); }
void CScrollView::OnVScroll(UINT code, UINT position) { OnScroll(SB_VERT, code, position); }

// Turns wheel movement, counted as 120 per notch, into pixels, and keeps the fraction for the next
// call. With Ctrl, a view height of 250 and a turn of 50, the rest becomes -12500, which moves
// -104 and leaves -20; a second such turn starts from that -20. A positive turn moves towards the
// start.
LONG CScrollView::WheelDistance(int bar, LONG turn, const WheelInput& wheel) {
    // Ctrl or Shift: a window's width or height per notch, else the desktop's lines.
    const SIZE view = GetViewSize();
    const std::int64_t notch = (wheel.flags & (MK_CONTROL | MK_SHIFT))
                                   ? std::max<LONG>(1, bar == SB_HORZ ? view.cx : view.cy)
                                   : std::int64_t(std::clamp(wheel.linesPerNotch, 1, 1000)) * kScreenLine;
    std::int64_t& rest = m_wheelRest[bar == SB_VERT];
    // The rest has the opposite sign to the turn that left it. Kept after a reversal, it would
    // shorten the first move back.
    if ((rest < 0) != (turn > 0) && rest != 0) rest = 0;  // turned back: start afresh
    rest += -std::int64_t(turn) * notch;
    const std::int64_t move = rest / 120;
    // Division truncates towards zero, so move and rest share a sign and no distance is lost
    // between them.
    rest %= 120;
    return ClampToLong(move);
}

BOOL CScrollView::OnWheel(const WheelInput& wheel) {
    const bool canH = m_barShown[0], canV = m_barShown[1];
    // A vertical wheel turns the strip sideways where nothing scrolls vertically.
    const int verticalBar = (wheel.sideways || !canV) ? SB_HORZ : SB_VERT;
    // One nonzero pixel value makes both axes use pixels, and the notch turns are then ignored.
    const bool byPixels = wheel.pixels.x != 0 || wheel.pixels.y != 0;
    std::int64_t move[2] = {0, 0};
    bool handled = false;
    auto add = [&](int bar, LONG pixels, LONG turn) {
        if (!(bar == SB_HORZ ? canH : canV)) return;
        if (byPixels ? pixels == 0 : turn == 0) return;
        // Set even if the position is at its limit or the turn is still too small for a whole
        // pixel, so the wheel input still counts as used.
        handled = true;
        move[bar == SB_VERT] += byPixels ? -std::int64_t(pixels) : WheelDistance(bar, turn, wheel);
    };
    // Both calls can land on the horizontal bar, in which case their distances add up in move[0]
    // and scroll in one step.
    add(SB_HORZ, wheel.pixels.x, wheel.turn.x);
    add(verticalBar, wheel.pixels.y, wheel.turn.y);
    if (!handled) return FALSE;
    ScrollBy(ClampToLong(move[0]), ClampToLong(move[1]));
    return TRUE;
}
