// A view that scrolls over a larger drawing. The program gives the size of
// its drawing with SetScrollSizes; the view shows scroll bars where the
// drawing is larger than the client area, scrolls with the bars and the
// mouse wheel, and moves every context it prepares (OnPrepareDC) by the
// scroll position, so OnDraw always draws in drawing coordinates.
//
//   SetScrollSizes(MM_TEXT, SIZE{width, height});  // page = total / 10, line = page / 10
#pragma once

#include "platform/framework/View.h"

constexpr int MM_TEXT = 1;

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
    BOOL OnMouseWheel(UINT flags, short delta, POINT point);

    // Recomputes which bars show and clamps the position.
    void UpdateBars();

protected:
    void OnScroll(int bar, UINT code, UINT position);

    int m_nMapMode = 0;  // 0: no sizes given yet
    SIZE m_totalDev;
    SIZE m_pageDev;
    SIZE m_lineDev;
    POINT m_pos;
    bool m_barShown[2] = {false, false};
    bool m_inUpdateBars = false;
};
