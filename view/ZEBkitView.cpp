#include "view/ZEBkitView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>

#include "library/DisplayContext.h"
#include "library/LibraryColours.h"
#include "platform/framework/ClientDC.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DragSource.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Progress.h"
#include "platform/framework/WaitCursor.h"
#include "platform/framework/WinApp.h"
#include "view/EntryFiles.h"
#include "view/StripDrawing.h"

namespace {

// Where the zoom is remembered between runs.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kZoomEntry = "Zoom";

bool IsZoomStep(int zoom) {
    return std::find(std::begin(CZEBkitView::kZoomSteps), std::end(CZEBkitView::kZoomSteps), zoom) !=
           std::end(CZEBkitView::kZoomSteps);
}

}  // namespace

const CRuntimeClass* CZEBkitView::GetThisClass() { return DynamicClass<CZEBkitView, CScrollView>("CZEBkitView"); }

const MessageMap CZEBkitView::messageMap{&CScrollView::messageMap, {
    OnWmLButtonDown(&CZEBkitView::OnLButtonDown),
    OnWmKeyDown(&CZEBkitView::OnKeyDown),
    OnWmLButtonUp(&CZEBkitView::OnLButtonUp),
    OnWmMouseMove(&CZEBkitView::OnMouseMove),
    OnWmMouseLeave(&CZEBkitView::OnMouseLeave),
    ::OnCommand(ID_VIEW_ZOOM_IN, &CZEBkitView::OnViewZoomIn),
    OnUpdateCommand(ID_VIEW_ZOOM_IN, &CZEBkitView::OnUpdateViewZoomIn),
    ::OnCommand(ID_VIEW_ZOOM_OUT, &CZEBkitView::OnViewZoomOut),
    OnUpdateCommand(ID_VIEW_ZOOM_OUT, &CZEBkitView::OnUpdateViewZoomOut),
    ::OnCommand(ID_VIEW_ZOOM_ACTUAL, &CZEBkitView::OnViewZoomActual),
    OnUpdateCommand(ID_VIEW_ZOOM_ACTUAL, &CZEBkitView::OnUpdateViewZoomActual),
    OnUpdateCommand(ID_INDICATOR_ZOOM, &CZEBkitView::OnUpdateIndicatorZoom),
    ::OnCommand(ID_FILE_EXPORT_ENTRIES, &CZEBkitView::OnFileExportEntries),
    OnUpdateCommand(ID_FILE_EXPORT_ENTRIES, &CZEBkitView::OnUpdateFileExportEntries),
    ::OnCommand(ID_EDIT_SELECT_ALL, &CZEBkitView::OnEditSelectAll),
    OnUpdateCommand(ID_EDIT_SELECT_ALL, &CZEBkitView::OnUpdateEditSelectAll),
    ::OnCommand(ID_EDIT_DUPLICATE, &CZEBkitView::OnEditDuplicate),
    OnUpdateCommand(ID_EDIT_DUPLICATE, &CZEBkitView::OnUpdateNeedSelection),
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
    ClearSelection();
    m_nAnchor = -1;
    if (!m_zoomRead) {
        m_zoomRead = true;
        if (CWinApp* app = AfxGetApp()) {
            const int zoom = int(app->GetProfileInt(kSettingsSection, kZoomEntry, 1));
            if (IsZoomStep(zoom)) m_zoom = zoom;
        }
    }
    // An empty range first: the bars go and the position returns to the
    // origin, so a new library always shows from its left end.
    SetScrollSizes(MM_TEXT, gdi::SIZE{0, 0});
    CScrollView::OnInitialUpdate();
}

void CZEBkitView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    if (m_nSelected > GetDocument()->m_bitmaps.GetSize() - 1 || hint == CZEBkitDoc::kHintHistoryStep)
        ClearSelection();
    else
        std::erase_if(m_moreSelected, [&](int k) { return k > GetDocument()->m_bitmaps.GetSize() - 1; });
    UpdateScrollSizes();
    if (hint == CZEBkitDoc::kHintEntryAdded) ShowLastEntry();
    CScrollView::OnUpdate(sender, hint, hintObject);
}

void CZEBkitView::ShowLastEntry() {
    const StripLayout& layout = GetStripLayout();
    if (layout.GetCount() == 0) return;
    // The strip ends at the last entry's right edge, or where drawing
    // coordinates end when it lies beyond them.
    const StripRect last = layout.GetEntryRect(layout.GetCount() - 1).Zoomed(m_zoom);
    const LONG right = LONG(std::min<std::int64_t>(last.right, std::numeric_limits<LONG>::max()));
    const LONG width = LONG(last.right - last.left);
    ScrollToShow(RECT{right - width, LONG(last.top), right, LONG(last.bottom)});
}

void CZEBkitView::UpdateScrollSizes() {
    SetScrollSizes(MM_TEXT, GetStripLayout().GetExtent(m_zoom));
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
    const std::vector<int> selected = GetSelection();
    DrawStrip(*doc, GetStripLayout(), dc, selected, m_zoom);
    // Every change to the list or the view repaints it: what lies under a
    // pointer at rest may be another entry now, or none. Long work's
    // progress keeps the line meanwhile.
    if (!m_pointerText.empty() && !CProgress::IsBusy()) {
        const CString text = DescribePoint(StripPoint(m_pointer));
        if (text != m_pointerText) ShowPointerText(text);
    }
}

void CZEBkitView::OnEraseBkgnd(gdi::CDC* dc) {
    EraseStripBackground(*GetDocument(), GetStripLayout(), dc, GetSelection(), m_zoom);
}

int CZEBkitView::EntryAt(POINT stripPoint) const {
    return int(GetStripLayout().EntryAt(Unzoomed(stripPoint.x, m_zoom), Unzoomed(stripPoint.y, m_zoom)));
}

POINT CZEBkitView::StripPoint(POINT client) {
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&client);
    return client;
}

void CZEBkitView::SetZoom(int zoom, POINT about) {
    if (!IsZoomStep(zoom)) return;
    if (zoom != m_zoom) {
        // The strip point under `about` stays under it.
        const POINT pos = GetScrollPosition();
        const std::int64_t x = (std::int64_t(pos.x) + about.x) * zoom / m_zoom - about.x;
        const std::int64_t y = (std::int64_t(pos.y) + about.y) * zoom / m_zoom - about.y;
        m_zoom = zoom;
        UpdateScrollSizes();
        auto clamp = [](std::int64_t v) {
            return LONG(std::clamp<std::int64_t>(v, 0, std::numeric_limits<LONG>::max()));
        };
        ScrollToPosition(POINT{clamp(x), clamp(y)});
        Invalidate(TRUE);
    }
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSettingsSection, kZoomEntry, m_zoom);
}

namespace {

POINT ViewCentre(CZEBkitView& view) {
    const SIZE size = view.GetViewSize();
    return POINT{size.cx / 2, size.cy / 2};
}

int NextZoom(int zoom, int direction) {
    const auto* steps = std::begin(CZEBkitView::kZoomSteps);
    const auto* end = std::end(CZEBkitView::kZoomSteps);
    if (direction > 0) {
        const auto* next = std::upper_bound(steps, end, zoom);
        return next == end ? zoom : *next;
    }
    const auto* at = std::lower_bound(steps, end, zoom);
    return at == steps ? zoom : *(at - 1);
}

}  // namespace

void CZEBkitView::OnViewZoomIn() { SetZoom(NextZoom(m_zoom, 1), ViewCentre(*this)); }
void CZEBkitView::OnViewZoomOut() { SetZoom(NextZoom(m_zoom, -1), ViewCentre(*this)); }
void CZEBkitView::OnViewZoomActual() { SetZoom(1, ViewCentre(*this)); }
void CZEBkitView::OnUpdateViewZoomIn(CCmdUI* ui) { ui->Enable(NextZoom(m_zoom, 1) != m_zoom); }
void CZEBkitView::OnUpdateViewZoomOut(CCmdUI* ui) { ui->Enable(NextZoom(m_zoom, -1) != m_zoom); }
void CZEBkitView::OnUpdateViewZoomActual(CCmdUI* ui) { ui->Enable(m_zoom != 1); }

void CZEBkitView::OnUpdateIndicatorZoom(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetText("Zoom " + std::to_string(m_zoom) + "\u00d7");
}

BOOL CZEBkitView::OnWheel(const WheelInput& wheel) {
    // Ctrl with the wheel turned up or down: a step per notch (or touchpad
    // movement), upwards enlarging. Sideways the wheel still scrolls.
    const LONG turn = wheel.turn.y != 0 ? wheel.turn.y : wheel.pixels.y;
    if (!(wheel.flags & MK_CONTROL) || wheel.sideways || turn == 0) return CScrollView::OnWheel(wheel);
    SetZoom(NextZoom(m_zoom, turn > 0 ? 1 : -1), wheel.at);
    return TRUE;
}

CString CZEBkitView::DescribePoint(POINT stripPoint) {
    const int hit = EntryAt(stripPoint);
    if (hit < 0) return {};
    CZEBkitDoc* doc = GetDocument();
    const StripLayout& layout = GetStripLayout();
    const StripRect r = layout.GetEntryRect(hit);
    const std::int64_t px = Unzoomed(stripPoint.x, m_zoom) - r.left, py = Unzoomed(stripPoint.y, m_zoom) - r.top;
    CString text = "Entry " + std::to_string(hit + 1) + " of " + std::to_string(layout.GetCount()) + " \u00b7 " +
                   std::to_string(r.right - r.left) + " \u00d7 " + std::to_string(r.bottom - r.top) + " \u00b7 (" +
                   std::to_string(px) + ", " + std::to_string(py) + ")";
    gdi::HBITMAP bitmap = doc->m_bitmaps[hit]->GetSafeHandle();
    gdi::BITMAP bm{};
    const gdi::BYTE* bits = gdi::BitmapData(bitmap);
    if (bits && gdi::GetObject(bitmap, sizeof bm, &bm) == int(sizeof bm) && bm.bmBitsPixel == 8) {
        const int index = bits[std::size_t(py) * std::size_t(gdi::StorageRowBytes(bm)) + std::size_t(px)];
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06X", unsigned(LibraryColours(*doc).Packed(std::size_t(index))));
        text += " index " + std::to_string(index) + " " + colour;
    }
    return text;
}

void CZEBkitView::ShowPointerText(const CString& text) {
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame) return;
    const bool wasShown = !m_pointerText.empty();
    m_pointerText = text;
    if (!text.empty())
        frame->SetMessageText(text);
    else if (wasShown)
        frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CZEBkitView::OnMouseMove(UINT flags, POINT point) {
    m_pointer = point;
    ShowPointerText(DescribePoint(StripPoint(point)));
    if (m_pendingDrag && !(flags & MK_LBUTTON)) m_pendingDrag.reset();
    if (m_pendingDrag &&
        std::abs(point.x - m_pendingDrag->from.x) + std::abs(point.y - m_pendingDrag->from.y) >= AfxGetDragDistance()) {
        const PendingDrag drag = std::move(*m_pendingDrag);
        m_pendingDrag.reset();
        if (drag.revision == GetDocument()->GetRevision()) DragOut(drag.entries);
    }
    Default();
}

void CZEBkitView::DragOut(const std::vector<int>& entries) {
    SetSelection(entries);
    Invalidate(TRUE);
    std::vector<NamedFile> files;
    {
        CWaitCursor wait;  // many entries take a while; gone again before a failure is told
        files = MakeEntryFiles(*GetDocument(), entries, EntryFileFormat::Png, "dragged out");
    }
    if (files.empty()) return;
    AfxDragOut(*this, files, files.front().bytes);
}

void CZEBkitView::OnMouseLeave() { ShowPointerText({}); }

void CZEBkitView::OnLButtonDown(UINT flags, POINT point) {
    const int hit = EntryAt(StripPoint(point));
    const std::vector<int> before = GetSelection();
    if (hit >= 0 && (flags & MK_CONTROL)) {
        // Adds the entry, or takes it out.
        std::vector<int> selection = GetSelection();
        const auto at = std::lower_bound(selection.begin(), selection.end(), hit);
        if (at != selection.end() && *at == hit)
            selection.erase(at);
        else
            selection.insert(at, hit);
        SetSelection(selection);
        m_nAnchor = hit;
    } else if (hit >= 0 && (flags & MK_SHIFT)) {
        // The range from the entry last clicked; the click stays where it started.
        const int from = m_nAnchor >= 0 && m_nAnchor < GetDocument()->m_bitmaps.GetSize() ? m_nAnchor : hit;
        std::vector<int> range;
        for (int k = std::min(from, hit); k <= std::max(from, hit); ++k) range.push_back(k);
        SetSelection(range);
        m_nAnchor = from;
    } else if (hit >= 0 && !m_moreSelected.empty()) {
        if (std::ranges::binary_search(GetSelection(), hit))
            ClearSelection();
        else
            MoveSelectedTo(hit);
    } else if (hit >= 0) {
        if (m_nSelected == hit) {
            m_nSelected = -1;
        } else if (m_nSelected == -1) {
            m_nSelected = hit;
            m_nAnchor = hit;
        } else {
            // The move's answer does not matter: the selection ends either way.
            CZEBkitDoc::UndoableEdit edit(*GetDocument());
            GetDocument()->MoveBitmap(m_nSelected, hit);
            m_nSelected = -1;
        }
    }
    // A press that moved entries, or one with Ctrl or Shift, drags nothing.
    m_pendingDrag.reset();
    if (hit >= 0 && !(flags & (MK_CONTROL | MK_SHIFT))) {
        if (std::ranges::binary_search(before, hit))
            m_pendingDrag = PendingDrag{point, before, GetDocument()->GetRevision()};
        else if (before.empty() && m_nSelected == hit && m_moreSelected.empty())
            m_pendingDrag = PendingDrag{point, {hit}, GetDocument()->GetRevision()};
    }
    Invalidate(TRUE);
    Default();
}

void CZEBkitView::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
    (void)repeatCount;
    (void)flags;
    // Shift and Ctrl are not looked at. Once the entry is gone the selection
    // is -1, so the repeats of a held key remove nothing more.
    m_pendingDrag.reset();  // a key while the button is held ends what the press began
    CZEBkitDoc::UndoableEdit edit(*GetDocument());
    if (key == VK_DELETE && !m_moreSelected.empty()) {
        // Several: from the back, so the indices still to go stay where they are; one undo step.
        const std::vector<int> selection = GetSelection();
        for (auto k = selection.rbegin(); k != selection.rend(); ++k) GetDocument()->RemoveBitmap(*k);
        ClearSelection();
        UpdateScrollSizes();
        Invalidate(TRUE);
    } else if (key == VK_DELETE && m_nSelected >= 0 && GetDocument()->RemoveBitmap(m_nSelected)) {
        m_nSelected = -1;
        UpdateScrollSizes();
        Invalidate(TRUE);
    }
    if (key == VK_ESCAPE && m_nSelected != -1) {
        ClearSelection();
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
    m_pendingDrag.reset();
    Default();
}

std::vector<int> CZEBkitView::GetSelection() const {
    const int count = GetDocument()->m_bitmaps.GetSize();
    std::vector<int> selection;
    if (m_nSelected < 0 || m_nSelected >= count) return selection;
    selection.reserve(m_moreSelected.size() + 1);
    selection.push_back(m_nSelected);
    for (int k : m_moreSelected)
        if (k < count) selection.push_back(k);
    std::sort(selection.begin(), selection.end());
    return selection;
}

void CZEBkitView::SetSelection(const std::vector<int>& entries) {
    m_nSelected = entries.empty() ? -1 : entries.front();
    m_moreSelected.assign(entries.begin() + (entries.empty() ? 0 : 1), entries.end());
}

void CZEBkitView::ClearSelection() {
    m_nSelected = -1;
    m_moreSelected.clear();
}

void CZEBkitView::MoveSelectedTo(int to) {
    const std::vector<int> selection = GetSelection();
    if (selection.empty()) return;
    // Without the selected entries the pressed one stands at `at`; the block
    // goes after it when it lay behind the first selected, else before it,
    // as one entry moved onto another's place does.
    const int before = int(std::lower_bound(selection.begin(), selection.end(), to) - selection.begin());
    const int at = to - before;
    const int start = to > selection.front() ? at + 1 : at;
    // Entries that move towards the front go first, front to back, then
    // those that move towards the back, back to front: so every index an
    // entry is taken from is still its index in the list when it moves.
    const int n = int(selection.size());
    int firstLeft = 0;
    while (firstLeft < n && selection[std::size_t(firstLeft)] < start + firstLeft) ++firstLeft;
    CZEBkitDoc::UndoableEdit edit(*GetDocument());
    for (int k = firstLeft; k < n; ++k) GetDocument()->MoveBitmap(selection[std::size_t(k)], start + k);
    for (int k = firstLeft - 1; k >= 0; --k) GetDocument()->MoveBitmap(selection[std::size_t(k)], start + k);
    ClearSelection();
}

void CZEBkitView::OnEditSelectAll() {
    std::vector<int> all(std::size_t(GetDocument()->m_bitmaps.GetSize()));
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = int(k);
    SetSelection(all);
    Invalidate(TRUE);
}

void CZEBkitView::OnUpdateEditSelectAll(CCmdUI* ui) { ui->Enable(GetDocument()->m_bitmaps.GetSize() > 0); }

void CZEBkitView::OnEditDuplicate() {
    const std::vector<int> selection = GetSelection();
    if (selection.empty()) return;
    if (std::int64_t(GetDocument()->m_bitmaps.GetSize()) + std::int64_t(selection.size()) > CZEBkitDoc::kMaxEntries) {
        GetDocument()->ReportIfFull();  // tells when full; else the copies would pass the limit
        return;
    }
    {
        // From the back, so each copy lands right after its entry; one undo step.
        CZEBkitDoc::UndoableEdit edit(*GetDocument());
        for (auto k = selection.rbegin(); k != selection.rend(); ++k) GetDocument()->DuplicateEntry(*k);
    }
    ClearSelection();
    UpdateScrollSizes();
    Invalidate(TRUE);
}
