// The clipboard commands of the strip view. The library never shares a
// bitmap with the clipboard: cut hands over the entry's own bitmap, copy a
// fresh duplicate, each with the library's colours; paste makes a new entry
// of what the clipboard holds.
#include "library/ImportBitmap.h"
#include "library/LibraryColours.h"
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

// The colours the library's pixel values mean, as the clipboard carries them.
ClipboardColours ColoursOf(CZEBkitDoc& doc) {
    const LibraryColours library(doc);
    ClipboardColours colours;
    for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = library.Packed(k);
    return colours;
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
        const ClipboardColours colours = ColoursOf(*doc);
        if (!SetClipboardData(CF_BITMAP, entry, &colours)) return;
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
        const ClipboardColours colours = ColoursOf(*doc);
        if (!SetClipboardData(CF_BITMAP, duplicate, &colours)) {
            gdi::DeleteObject(duplicate);
            return;
        }
    }
    UpdateScrollSizes();
    Invalidate(TRUE);
}

void CZEBkitView::OnEditPaste() {
    CZEBkitDoc* doc = GetDocument();
    if (doc->ReportIfFull()) return;
    // Read while the clipboard is open, so what it holds cannot change under us.
    ClipboardSession clipboard;
    if (!clipboard.IsOpen()) return;
    const gdi::HBITMAP shared = GetClipboardData(CF_BITMAP);
    const std::span<const std::uint8_t> file = shared ? std::span<const std::uint8_t>() : GetClipboardImageFile();
    if (!shared && file.empty()) return;
    CZEBkitDoc::UndoableEdit edit(*doc);
    const bool hadPalette = doc->GetLibraryPalette() != nullptr;
    // The palette a first paste gives stays through undo, as a first import's does.
    auto keepPalette = [&] {
        if (!hadPalette && doc->GetLibraryPalette()) doc->ForgetSavedState();
    };
    BOOL pasted = FALSE;
    try {
        pasted = shared ? PasteBitmap(*doc, shared, GetClipboardColours()) : PasteImageFile(*doc, file);
    } catch (...) {
        keepPalette();
        throw;  // reported by the framework
    }
    keepPalette();
    if (pasted) m_nSelected = -1;
}

void CZEBkitView::OnUpdateNeedSelection(CCmdUI* ui) { ui->Enable(m_nSelected != -1); }

// The clipboard carries one entry: cut and copy wait for a single selection.
void CZEBkitView::OnUpdateNeedOneSelected(CCmdUI* ui) { ui->Enable(m_nSelected != -1 && m_moreSelected.empty()); }

void CZEBkitView::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(IsClipboardFormatAvailable(CF_BITMAP)); }
