// A view that scrolls over a larger drawing. The program gives the size of
// its drawing with SetScrollSizes; the view shows scroll bars where the
// drawing is larger than the client area, scrolls with the bars and the
// mouse wheel, and moves every context it prepares (OnPrepareDC) by the
// scroll position, so OnDraw always draws in drawing coordinates.
//
//   SetScrollSizes(MM_TEXT, SIZE{width, height});  // page = total / 10, line = page / 10
//
// The bars' arrows and page areas move by those line and page steps. The
// wheel and the keys of a program move by fixed distances on screen instead,
// so that a long drawing scrolls as fast as a short one.
#pragma once

#include <cstdint>

#include "platform/framework/View.h"

constexpr int MM_TEXT = 1;

// One wheel or touchpad movement over a scrolling view, as the backend reads
// it. Wheel turns count 120 per notch, touchpad movement counts screen pixels
// (used instead of the turn when present); for both, positive means up or to
// the left, towards the start of the drawing.
struct WheelInput {
    POINT turn;
    POINT pixels;
    UINT flags = 0;         // MK_ flags; Ctrl or Shift scroll a page per notch
    int linesPerNotch = 3;  // the desktop's setting
    bool sideways = false;  // over the horizontal bar: a vertical wheel scrolls it
    POINT at{};             // the pointer, in client coordinates
};

class CScrollView : public CView {
public:
    CScrollView();
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    static constexpr SIZE sizeDefault{0, 0};
    // A page or line of (0, 0) stands for the default, per direction
    // separately: page = total / 10, line = page / 10 (truncating). Where the
    // drawing fits, the position in that direction returns to 0; a position
    // beyond the new range moves back to its end. The first call invalidates
    // the whole view.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
    POINT GetScrollPosition() const { return m_pos; }
    void ScrollToPosition(POINT position);  // clamped to the range
    void ScrollBy(LONG dx, LONG dy);        // from the current position, clamped
    // Scrolls as little as needed to show the rectangle (drawing coordinates);
    // one larger than the window shows from its left or top edge.
    void ScrollToShow(const RECT& rect);
    // The part of the drawing the window shows: the client area inside the bars.
    SIZE GetViewSize() const;
    // The on-screen line of the wheel and the keys, in pixels.
    static constexpr LONG kScreenLine = 20;
    SIZE GetTotalSize() const { return m_totalDev; }
    SIZE GetPageSize() const { return m_pageDev; }
    SIZE GetLineSize() const { return m_lineDev; }
    int GetMapMode() const { return m_nMapMode; }
    bool IsScrollBarShown(int bar) const { return m_barShown[bar == SB_VERT]; }

    // Viewport origin = minus the scroll position.
    void OnPrepareDC(gdi::CDC* dc, CPrintInfo* info = nullptr) override;

    // Handlers of the base.
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT position);
    void OnVScroll(UINT code, UINT position);
    // For the backend: a wheel or touchpad movement; FALSE when nothing can scroll.
    virtual BOOL OnWheel(const WheelInput& wheel);

    // Recomputes which bars show and clamps the position.
    void UpdateBars();

protected:
    void OnScroll(int bar, UINT code, UINT position);
    // Pixels to move for this part of a wheel turn; parts of a notch add up.
    LONG WheelDistance(int bar, LONG turn, const WheelInput& wheel);

    int m_nMapMode = 0;  // 0: no sizes given yet
    SIZE m_totalDev;
    SIZE m_pageDev;
    SIZE m_lineDev;
    POINT m_pos;
    bool m_barShown[2] = {false, false};
    bool m_inUpdateBars = false;
    std::int64_t m_wheelRest[2] = {0, 0};  // 120ths of a pixel that fine wheel turns have not yet moved
};
