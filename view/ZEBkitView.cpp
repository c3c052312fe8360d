#include "view/ZEBkitView.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "library/DisplayContext.h"
#include "platform/framework/ClientDC.h"
#include "platform/framework/CommandIds.h"
#include "view/StripDrawing.h"

const CRuntimeClass* CZEBkitView::GetThisClass() { return DynamicClass<CZEBkitView, CScrollView>("CZEBkitView"); }

const MessageMap CZEBkitView::messageMap{&CScrollView::messageMap, {
    OnWmLButtonDown(&CZEBkitView::OnLButtonDown),
    OnWmKeyDown(&CZEBkitView::OnKeyDown),
    OnWmLButtonUp(&CZEBkitView::OnLButtonUp),
    ::OnCommand(ID_EDIT_CUT, &CZEBkitView::OnEditCut),
    OnUpdateCommand(ID_EDIT_CUT, &CZEBkitView::OnUpdateNeedSelection),
    ::OnCommand(ID_EDIT_COPY, &CZEBkitView::OnEditCopy),
    OnUpdateCommand(ID_EDIT_COPY, &CZEBkitView::OnUpdateNeedSelection),
    ::OnCommand(ID_EDIT_PASTE, &CZEBkitView::OnEditPaste),
    OnUpdateCommand(ID_EDIT_PASTE, &CZEBkitView::OnUpdateEditPaste),
    // Printing stays with the framework's defaults; only the command line reaches it.
    ::OnCommand(ID_FILE_PRINT, &CView::OnFilePrint),
    ::OnCommand(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint),
    ::OnCommand(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview),
}};

CZEBkitView::CZEBkitView() = default;
CZEBkitView::~CZEBkitView() = default;

BOOL CZEBkitView::PreCreateWindow(CREATESTRUCT& cs) { return CScrollView::PreCreateWindow(cs); }

void CZEBkitView::OnInitialUpdate() {
    // A library has just been made or opened: an index chosen in the one
    // before would name an entry of this one the user never chose.
    m_nSelected = -1;
    // An empty range first: the bars go and the position returns to the
    // origin, so a new library always shows from its left end.
    SetScrollSizes(MM_TEXT, gdi::SIZE{0, 0});
    CScrollView::OnInitialUpdate();
}

void CZEBkitView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    if (m_nSelected > GetDocument()->m_bitmaps.GetSize() - 1 || hint == CZEBkitDoc::kHintHistoryStep)
        m_nSelected = -1;
    UpdateScrollSizes();
    if (hint == CZEBkitDoc::kHintEntryAdded) ShowLastEntry();
    CScrollView::OnUpdate(sender, hint, hintObject);
}

void CZEBkitView::ShowLastEntry() {
    const StripLayout& layout = GetStripLayout();
    if (layout.GetCount() == 0) return;
    // The strip ends at the last entry's right edge, or where drawing
    // coordinates end when it lies beyond them.
    const StripRect last = layout.GetEntryRect(layout.GetCount() - 1);
    const LONG right = LONG(std::min<std::int64_t>(last.right, std::numeric_limits<LONG>::max()));
    const LONG width = LONG(last.right - last.left);
    ScrollToShow(RECT{right - width, LONG(last.top), right, LONG(last.bottom)});
}

void CZEBkitView::UpdateScrollSizes() {
    SetScrollSizes(MM_TEXT, GetStripLayout().GetExtent());
}

std::vector<gdi::RECT> CZEBkitView::GetPrintPieces() {
    const StripLayout& layout = GetStripLayout();
    std::vector<gdi::RECT> pieces;
    pieces.reserve(std::size_t(layout.GetCount()));
    for (std::ptrdiff_t k = 0; k < layout.GetCount(); ++k) {
        const StripRect r = layout.GetEntryRect(k);
        // Beyond what drawing coordinates reach, entries cannot be drawn either.
        if (r.right > std::numeric_limits<gdi::LONG>::max()) break;
        pieces.push_back({gdi::LONG(r.left), gdi::LONG(r.top), gdi::LONG(r.right), gdi::LONG(r.bottom)});
    }
    return pieces;
}

void CZEBkitView::OnDraw(gdi::CDC* dc) {
    CZEBkitDoc* doc = GetDocument();
    CForegroundPalette palette(*dc, doc->GetLibraryPalette());
    const int selected[] = {m_nSelected};
    DrawStrip(*doc, GetStripLayout(), dc, m_nSelected >= 0 ? std::span<const int>(selected) : std::span<const int>());
}

int CZEBkitView::EntryAt(POINT stripPoint) const {
    return int(GetStripLayout().EntryAt(stripPoint.x, stripPoint.y));
}

void CZEBkitView::OnLButtonDown(UINT flags, POINT point) {
    (void)flags;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);

    const int hit = EntryAt(point);
    if (hit >= 0) {
        if (m_nSelected == hit) {
            m_nSelected = -1;
        } else if (m_nSelected == -1) {
            m_nSelected = hit;
        } else {
            // The move's answer does not matter: the selection ends either way.
            CZEBkitDoc::UndoableEdit edit(*GetDocument());
            GetDocument()->MoveBitmap(m_nSelected, hit);
            m_nSelected = -1;
        }
    }
    Invalidate(TRUE);
    Default();
}

void CZEBkitView::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
    (void)repeatCount;
    (void)flags;
    // Shift and Ctrl are not looked at. Once the entry is gone the selection
    // is -1, so the repeats of a held key remove nothing more.
    CZEBkitDoc::UndoableEdit edit(*GetDocument());
    if (key == VK_DELETE && m_nSelected >= 0 && GetDocument()->RemoveBitmap(m_nSelected)) {
        m_nSelected = -1;
        UpdateScrollSizes();
        Invalidate(TRUE);
    }
    // The other keys only move the view: by a line on screen, by a window's
    // width, or to the ends. The bars' own steps grow with the strip, which
    // would make a key skip hundreds of entries in a long library.
    const LONG page = GetViewSize().cx;
    switch (key) {
    case VK_LEFT: ScrollBy(-kScreenLine, 0); break;
    case VK_RIGHT: ScrollBy(kScreenLine, 0); break;
    case VK_UP: ScrollBy(0, -kScreenLine); break;
    case VK_DOWN: ScrollBy(0, kScreenLine); break;
    case VK_PRIOR: ScrollBy(-page, 0); break;
    case VK_NEXT: ScrollBy(page, 0); break;
    case VK_HOME: ScrollToPosition(POINT{0, GetScrollPosition().y}); break;
    case VK_END: ScrollToPosition(POINT{GetTotalSize().cx, GetScrollPosition().y}); break;
    default: break;
    }
    Default();
}

void CZEBkitView::OnLButtonUp(UINT flags, POINT point) {
    (void)flags;
    (void)point;
    Default();
}
