// The clipboard commands of the strip view. The library never shares a
// bitmap with the clipboard: cut hands over the entry's own bitmap, copy and
// paste exchange fresh duplicates of the same format and pixel values.
#include "platform/framework/Clipboard.h"
#include "platform/framework/WinApp.h"
#include "view/ZEBkitView.h"

namespace {

// The clipboard held open for one command, on behalf of the main window;
// closed however the command ends.
class ClipboardSession {
public:
    ClipboardSession() : m_open(OpenClipboard(AfxGetMainWnd()) != FALSE) {}
    ~ClipboardSession() {
        if (m_open) CloseClipboard();
    }
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// A new device bitmap with the source's width, height, planes and depth and
// the same pixel values, or null. The source is left as it was.
gdi::HBITMAP DuplicateBitmap(gdi::HBITMAP source) {
    gdi::BITMAP bm{};
    if (gdi::GetObject(source, sizeof(bm), &bm) != int(sizeof(bm))) return gdi::HBITMAP();
    bm.bmBits = nullptr;
    gdi::CBitmap copy;
    if (!copy.CreateBitmapIndirect(&bm)) return gdi::HBITMAP();

    gdi::CDC from, to;
    if (!from.CreateCompatibleDC(nullptr) || !to.CreateCompatibleDC(nullptr)) return gdi::HBITMAP();
    {
        gdi::CSelection reading(from, source), writing(to, copy.GetSafeHandle());
        if (!reading.IsSelected() || !writing.IsSelected() ||
            !to.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &from, 0, 0, gdi::SRCCOPY))
            return gdi::HBITMAP();
    }
    return gdi::HBITMAP(copy.Detach().id);
}

}  // namespace

void CZEBkitView::OnEditCut() {
    CZEBkitDoc* doc = GetDocument();
    if (m_nSelected < 0 || m_nSelected > doc->m_bitmaps.GetSize() - 1) return;
    {
        // The entry leaves the library only once the clipboard has taken its
        // bitmap, so a clipboard that cannot be had never costs the entry.
        ClipboardSession clipboard;
        if (!clipboard.IsOpen()) return;
        EmptyClipboard();
        gdi::HBITMAP entry = doc->m_bitmaps[m_nSelected]->GetSafeHandle();
        if (!SetClipboardData(CF_BITMAP, entry)) return;
        CZEBkitDoc::UndoableEdit edit(*doc);
        doc->DetachBitmap(m_nSelected);  // the handle is the clipboard's now
    }
    m_nSelected = -1;
    UpdateScrollSizes();
    Invalidate(TRUE);
}

void CZEBkitView::OnEditCopy() {
    CZEBkitDoc* doc = GetDocument();
    if (m_nSelected < 0 || m_nSelected > doc->m_bitmaps.GetSize() - 1) return;
    {
        ClipboardSession clipboard;
        if (!clipboard.IsOpen()) return;
        EmptyClipboard();
        gdi::HBITMAP duplicate = DuplicateBitmap(doc->m_bitmaps[m_nSelected]->GetSafeHandle());
        if (!duplicate) return;
        if (!SetClipboardData(CF_BITMAP, duplicate)) {
            gdi::DeleteObject(duplicate);
            return;
        }
    }
    UpdateScrollSizes();
    Invalidate(TRUE);
}

void CZEBkitView::OnEditPaste() {
    if (GetDocument()->ReportIfFull()) return;
    gdi::HBITMAP duplicate;
    {
        // Duplicated while the clipboard is open, so its bitmap cannot change under us.
        ClipboardSession clipboard;
        if (!clipboard.IsOpen()) return;
        gdi::HBITMAP shared = GetClipboardData(CF_BITMAP);
        if (shared) duplicate = DuplicateBitmap(shared);
    }
    if (!duplicate) return;
    CZEBkitDoc::UndoableEdit edit(*GetDocument());
    GetDocument()->AddBitmap(duplicate);
    m_nSelected = -1;
    UpdateScrollSizes();
    ShowLastEntry();
    Invalidate(TRUE);
}

void CZEBkitView::OnUpdateNeedSelection(CCmdUI* ui) { ui->Enable(m_nSelected != -1); }

void CZEBkitView::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(IsClipboardFormatAvailable(CF_BITMAP)); }
