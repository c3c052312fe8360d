#include "view/ZEBkitView.h"

#include <cstdint>
#include <limits>

#include "platform/framework/ClientDC.h"
#include "platform/framework/CommandIds.h"

namespace {

constexpr int kSpacing = 10;  // before the first entry, between neighbours, above the strip
constexpr int kFrameMargin = 2;  // the selection's dotted frame lies this far outside its entry

gdi::SIZE EntrySize(const CZEBkitDoc& doc, std::ptrdiff_t k) {
    gdi::BITMAP bm{};
    doc.m_bitmaps[k]->GetBitmap(&bm);
    return {bm.bmWidth, bm.bmHeight};
}

}  // namespace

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
    // An empty range first: the bars go and the position returns to the
    // origin, so a new library always shows from its left end.
    SetScrollSizes(MM_TEXT, gdi::SIZE{0, 0});
    struct Mark {
        bool& flag;
        explicit Mark(bool& f) : flag(f) { flag = true; }
        ~Mark() { flag = false; }
    } initial(m_bInInitialUpdate);
    CScrollView::OnInitialUpdate();
}

void CZEBkitView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    if (m_nSelected > GetDocument()->m_bitmaps.GetSize() - 1 || hint == CZEBkitDoc::kHintHistoryStep)
        m_nSelected = -1;
    UpdateScrollSizes();
    // The plain notification comes from an import, which appends an entry.
    if (hint == 0 && !m_bInInitialUpdate) ShowLastEntry();
    CScrollView::OnUpdate(sender, hint, hintObject);
}

void CZEBkitView::ShowLastEntry() {
    const CZEBkitDoc* doc = GetDocument();
    const std::ptrdiff_t count = doc->m_bitmaps.GetSize();
    if (count == 0) return;
    // The strip ends at the last entry's right edge.
    const gdi::SIZE last = EntrySize(*doc, count - 1);
    const LONG right = GetTotalSize().cx;
    ScrollToShow(RECT{right - last.cx, kSpacing, right, kSpacing + last.cy});
}

void CZEBkitView::UpdateScrollSizes() {
    SetScrollSizes(MM_TEXT, GetDocument()->GetLibraryExtent(kSpacing, kSpacing));
}

std::vector<gdi::RECT> CZEBkitView::GetPrintPieces() {
    const CZEBkitDoc& doc = *GetDocument();
    std::vector<gdi::RECT> pieces;
    pieces.reserve(std::size_t(doc.m_bitmaps.GetSize()));
    std::int64_t x = kSpacing;
    for (std::ptrdiff_t k = 0; k < doc.m_bitmaps.GetSize(); ++k) {
        const gdi::SIZE size = EntrySize(doc, k);
        // Beyond what drawing coordinates reach, entries cannot be drawn either.
        if (x + size.cx > std::numeric_limits<gdi::LONG>::max()) break;
        pieces.push_back({gdi::LONG(x), kSpacing, gdi::LONG(x + size.cx), kSpacing + size.cy});
        x += size.cx + kSpacing;
    }
    return pieces;
}

void CZEBkitView::OnDraw(gdi::CDC* dc) {
    CZEBkitDoc* doc = GetDocument();
    gdi::CPalette* palette = doc->GetLibraryPalette();
    gdi::HPALETTE previous;
    if (palette) {
        previous = dc->SelectPalette(palette, FALSE);
        dc->RealizePalette();
    }

    // Only the entries that meet the area being repainted are drawn (with
    // the margin of the selection's frame); the others are passed over by
    // their widths alone, so a long strip scrolls as fast as a short one.
    // What shows is the same as drawing them all.
    gdi::RECT clip{};
    dc->GetClipBox(&clip);
    std::int64_t x = kSpacing;
    for (std::ptrdiff_t k = 0; k < doc->m_bitmaps.GetSize(); ++k) {
        if (x - kFrameMargin >= clip.right) break;
        const gdi::SIZE size = EntrySize(*doc, k);
        const bool meetsClip = x + size.cx + kFrameMargin > clip.left && kSpacing - kFrameMargin < clip.bottom &&
                               kSpacing + size.cy + kFrameMargin > clip.top;
        if (meetsClip)
            x = doc->DrawBitmap(dc, int(k), int(x), kSpacing, k == m_nSelected).x;
        else
            x += size.cx + kSpacing;
    }

    if (palette) dc->SelectPalette(previous, FALSE);
}

int CZEBkitView::EntryAt(POINT stripPoint) const {
    const CZEBkitDoc* doc = GetDocument();
    std::int64_t left = kSpacing;
    for (std::ptrdiff_t k = 0; k < doc->m_bitmaps.GetSize(); ++k) {
        if (left > stripPoint.x) break;  // every later rectangle lies further right
        const gdi::SIZE size = EntrySize(*doc, k);
        const std::int64_t right = left + size.cx;
        if (stripPoint.x >= left && stripPoint.x < right && stripPoint.y >= kSpacing &&
            stripPoint.y < kSpacing + size.cy)
            return int(k);
        left = right + kSpacing;
    }
    return -1;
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
