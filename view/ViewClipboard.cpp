// The clipboard commands of the strip view, on every selected entry at once.
// The library never shares a bitmap with the clipboard: cut hands over the
// entries' own bitmaps, copy fresh duplicates, each with the library's
// colours; paste makes new entries of what the clipboard holds.
#include <string>

#include "library/ImportBitmap.h"
#include "library/LibraryColours.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/Prompt.h"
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

// Duplicates made for the clipboard: destroyed unless it takes them.
class Duplicates {
public:
    Duplicates() = default;
    ~Duplicates() {
        for (gdi::HBITMAP b : m_bitmaps) gdi::DeleteObject(b);
    }
    Duplicates(const Duplicates&) = delete;
    Duplicates& operator=(const Duplicates&) = delete;
    // FALSE when one cannot be made.
    bool Make(CZEBkitDoc& doc, const std::vector<int>& entries) {
        m_bitmaps.reserve(entries.size());
        for (int k : entries) {
            const gdi::HBITMAP copy = DuplicateBitmap(doc.m_bitmaps[k]->GetSafeHandle());
            if (!copy) return false;
            m_bitmaps.push_back(copy);
        }
        return true;
    }
    const std::vector<gdi::HBITMAP>& Bitmaps() const { return m_bitmaps; }
    void Release() { m_bitmaps.clear(); }

private:
    std::vector<gdi::HBITMAP> m_bitmaps;
};

}  // namespace

void CZEBkitView::OnEditCut() {
    CZEBkitDoc* doc = GetDocument();
    const std::vector<int> selection = GetSelection();
    if (selection.empty()) return;
    std::vector<gdi::HBITMAP> entries;
    entries.reserve(selection.size());
    for (int k : selection) entries.push_back(doc->m_bitmaps[k]->GetSafeHandle());
    const ClipboardColours colours = ColoursOf(*doc);
    {
        // The entries leave the library only once the clipboard has taken
        // their bitmaps, so a clipboard that cannot be had never costs one.
        ClipboardSession clipboard;
        if (!clipboard.IsOpen()) return;
        EmptyClipboard();
        if (!SetClipboardBitmaps(entries, &colours)) return;
        // One undo step; from the back, so the indices still to go stay where they are.
        CZEBkitDoc::UndoableEdit edit(*doc);
        for (auto k = selection.rbegin(); k != selection.rend(); ++k)
            doc->DetachBitmap(*k);  // the handle is the clipboard's now
    }
    ClearSelection();
    UpdateScrollSizes();
    Invalidate(TRUE);
}

void CZEBkitView::OnEditCopy() {
    CZEBkitDoc* doc = GetDocument();
    const std::vector<int> selection = GetSelection();
    if (selection.empty()) return;
    const ClipboardColours colours = ColoursOf(*doc);
    {
        ClipboardSession clipboard;
        if (!clipboard.IsOpen()) return;
        EmptyClipboard();
        Duplicates duplicates;
        if (!duplicates.Make(*doc, selection)) return;
        if (!SetClipboardBitmaps(duplicates.Bitmaps(), &colours)) return;
        duplicates.Release();  // the clipboard's now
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
    const std::vector<gdi::HBITMAP> shared = GetClipboardBitmaps();
    if (shared.empty()) {
        const std::string refusal = GetClipboardRefusal();
        if (!refusal.empty()) throw CFormatException(kClipboardImage, refusal);  // reported by the framework
    }
    const std::span<const std::uint8_t> file = shared.empty() ? GetClipboardImageFile() : std::span<const std::uint8_t>();
    if (shared.empty() && file.empty()) return;
    const std::size_t room = std::size_t(CZEBkitDoc::kMaxEntries - doc->m_bitmaps.GetSize());
    if (shared.size() > room) {
        AfxMessageBox("The library has room for " + std::to_string(room) + (room == 1 ? " more entry" : " more entries") +
                          ", the clipboard holds " + std::to_string(shared.size()) + ". Nothing was changed.",
                      MB_ICONEXCLAMATION);
        return;
    }
    // All of them are one undo step.
    CZEBkitDoc::UndoableEdit edit(*doc);
    const bool hadPalette = doc->GetLibraryPalette() != nullptr;
    // The palette a first paste gives stays through undo, as a first import's does.
    auto keepPalette = [&] {
        if (!hadPalette && doc->GetLibraryPalette()) doc->ForgetSavedState();
    };
    BOOL pasted = FALSE;
    try {
        pasted = shared.empty() ? PasteImageFile(*doc, file) : PasteBitmaps(*doc, shared, GetClipboardColours());
    } catch (...) {
        keepPalette();
        throw;  // reported by the framework
    }
    keepPalette();
    if (pasted) ClearSelection();
}

void CZEBkitView::OnUpdateNeedSelection(CCmdUI* ui) { ui->Enable(m_nSelected != -1); }

void CZEBkitView::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(IsClipboardFormatAvailable(CF_BITMAP)); }
