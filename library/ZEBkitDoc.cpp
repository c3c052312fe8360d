#include "library/ZEBkitDoc.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "library/ImportBitmap.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Prompt.h"
#include "platform/graphics/Transpose.h"

using gdi::CBitmap;

gdi::HBITMAP DuplicateBitmap(gdi::HBITMAP source) {
    gdi::BITMAP bm{};
    if (gdi::GetObject(source, sizeof bm, &bm) != int(sizeof bm)) return gdi::HBITMAP();
    // Straight from the storage, whose rows are shorter than the ones handed out.
    bm.bmBits = const_cast<gdi::BYTE*>(gdi::BitmapData(source));
    if (!bm.bmBits) return gdi::HBITMAP();
    bm.bmWidthBytes = gdi::StorageRowBytes(bm);
    return gdi::CreateBitmapIndirect(&bm);
}

const CRuntimeClass* CZEBkitDoc::GetThisClass() {
    return DynamicClass<CZEBkitDoc, CDocument>("CZEBkitDoc");
}

const MessageMap CZEBkitDoc::messageMap{&CDocument::messageMap, {
    OnCommand(ID_FILE_IMPORT_BITMAP, &CZEBkitDoc::OnFileImportBitmap),
    OnCommand(ID_EDIT_UNDO, &CZEBkitDoc::OnEditUndo),
    OnUpdateCommand(ID_EDIT_UNDO, &CZEBkitDoc::OnUpdateEditUndo),
    OnCommand(ID_EDIT_REDO, &CZEBkitDoc::OnEditRedo),
    OnUpdateCommand(ID_EDIT_REDO, &CZEBkitDoc::OnUpdateEditRedo),
    OnCommand(ID_PALETTE_LOAD, &CZEBkitDoc::OnPaletteLoad),
    OnCommand(ID_PALETTE_SAVE_AS, &CZEBkitDoc::OnPaletteSaveAs),
    OnCommand(ID_PALETTE_SORT_HUE, &CZEBkitDoc::OnPaletteSortHue),
    OnCommand(ID_PALETTE_SORT_LIGHTNESS, &CZEBkitDoc::OnPaletteSortLightness),
    OnCommand(ID_PALETTE_SORT_USE, &CZEBkitDoc::OnPaletteSortUse),
    OnCommand(ID_PALETTE_COMPACT, &CZEBkitDoc::OnPaletteCompact),
}};

CZEBkitDoc::~CZEBkitDoc() {
    // The framework empties the document before deleting it; a document
    // dropped without that still releases what it owns. m_palette's own
    // destructor releases the palette.
    for (auto i = m_bitmaps.GetSize(); i > 0; --i) delete m_bitmaps[i - 1];
}

gdi::CPalette* CZEBkitDoc::GetLibraryPalette() {
    return m_palette.GetSafeHandle() ? &m_palette : nullptr;
}

int CZEBkitDoc::AppendEntry(gdi::HBITMAP hBitmap, std::unique_ptr<CBitmap> shell) {
    std::unique_ptr<CBitmap> entry = std::move(shell);
    try {
        if (!entry) entry = std::make_unique<CBitmap>();
    } catch (...) {
        gdi::DeleteObject(hBitmap);  // it is ours from the call on, even when we cannot keep it
        throw;
    }
    entry->Attach(hBitmap);
    ListChanged();
    const auto index = m_bitmaps.Add(entry.get());  // raises before the count changes; entry then destroys the bitmap
    entry.release();
    return int(index);
}

BOOL CZEBkitDoc::AddBitmap(gdi::HBITMAP hBitmap) {
    // A failed copy can hand us nothing; the list never holds an entry without a bitmap.
    if (!hBitmap) return FALSE;
    const int index = WithMemoryException([&] { return AppendEntry(ToLibraryIndices(*this, hBitmap)); });
    if (m_recording)
        m_history.Inserted(index);
    else
        ForgetHistory();
    SetModifiedFlag(TRUE);
    return TRUE;
}

void CZEBkitDoc::DestroyEntry(int nIndex) {
    ListChanged();
    std::unique_ptr<CBitmap> entry(m_bitmaps[nIndex]);
    entry->DeleteObject();
    m_bitmaps.RemoveAt(nIndex);
}

BOOL CZEBkitDoc::RemoveBitmap(int nIndex) {
    if (!IsValidIndex(nIndex)) return FALSE;
    if (m_recording) {
        ListChanged();
        std::unique_ptr<CBitmap> entry(m_bitmaps[nIndex]);
        m_bitmaps.RemoveAt(nIndex);
        m_history.Removed(nIndex, std::move(entry));  // alive until the history lets go of it
    } else {
        DestroyEntry(nIndex);
        ForgetHistory();
    }
    SetModifiedFlag(TRUE);
    return TRUE;
}

gdi::HBITMAP CZEBkitDoc::DetachBitmap(int nIndex) {
    if (!IsValidIndex(nIndex)) return nullptr;
    // The caller gets the entry's own bitmap (a cut gives it to the
    // clipboard), so an undo needs a copy of its own. Without memory for it
    // the detach still happens: it only cannot be undone.
    std::unique_ptr<CBitmap> kept;
    if (m_recording) {
        try {
            if (gdi::HBITMAP copy = DuplicateBitmap(m_bitmaps[nIndex]->GetSafeHandle())) {
                kept = std::make_unique<CBitmap>();
                kept->Attach(copy);
            }
        } catch (const std::bad_alloc&) {
        }
    }
    ListChanged();
    std::unique_ptr<CBitmap> entry(m_bitmaps[nIndex]);
    gdi::HBITMAP handle(entry->Detach().id);
    m_bitmaps.RemoveAt(nIndex);
    if (kept)
        m_history.Removed(nIndex, std::move(kept));
    else
        ForgetHistory();
    SetModifiedFlag(TRUE);
    return handle;
}

BOOL CZEBkitDoc::MoveBitmap(int nFrom, int nTo) {
    if (!IsValidIndex(nFrom) || !IsValidIndex(nTo) || nFrom == nTo) return FALSE;
    ListChanged();
    MoveEntry(m_bitmaps, nFrom, nTo);
    if (m_recording)
        m_history.Moved(nFrom, nTo);
    else
        ForgetHistory();
    SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL CZEBkitDoc::DuplicateEntry(int nIndex) {
    if (!IsValidIndex(nIndex)) return FALSE;
    gdi::HBITMAP handle = WithMemoryException([&] { return DuplicateBitmap(m_bitmaps[nIndex]->GetSafeHandle()); });
    if (!handle) return FALSE;
    auto copy = WithMemoryException([&] {
        try {
            return std::make_unique<CBitmap>();
        } catch (...) {
            gdi::DeleteObject(handle);
            throw;
        }
    });
    copy->Attach(handle);
    m_bitmaps.InsertAt(nIndex + 1, copy.get());  // raises before the list changes; copy then goes
    copy.release();
    ListChanged();
    if (m_recording)
        m_history.Inserted(nIndex + 1);
    else
        ForgetHistory();
    SetModifiedFlag(TRUE);
    return TRUE;
}

void CZEBkitDoc::TransposePixels(BYTE* pixels, WORD rows, WORD cols) {
    if (rows == 0 || cols == 0) return;
    if (rows == cols) {
        gdi::TransposeSquareInPlace(pixels, rows);
        return;
    }
    const std::size_t size = std::size_t(rows) * cols;
    auto temp = WithMemoryException([&] { return std::make_unique_for_overwrite<BYTE[]>(size); });
    gdi::TransposeBytes(pixels, cols, temp.get(), rows, rows, cols);
    std::memcpy(pixels, temp.get(), size);
}

void CZEBkitDoc::ForgetHistory() {
    // The list changed behind the history's back: its steps no longer fit,
    // and the saved state cannot be reached again.
    m_history.Clear();
    m_history.ForgetSaved();
}

void CZEBkitDoc::DeleteContents() {
    ListChanged();
    m_history.Clear();
    // Front to back, as the entries were shown; the list is emptied once at
    // the end (removing the front entry each time moved the rest every time).
    for (auto i = decltype(m_bitmaps.GetSize()){0}; i < m_bitmaps.GetSize(); ++i) {
        std::unique_ptr<CBitmap> entry(m_bitmaps[i]);
        m_bitmaps[i] = nullptr;
        entry->DeleteObject();
    }
    m_bitmaps.RemoveAll();
    if (m_palette.GetSafeHandle()) m_palette.DeleteObject();
    CDocument::DeleteContents();
}

BOOL CZEBkitDoc::OnNewDocument() {
    return CDocument::OnNewDocument() ? TRUE : FALSE;
}

BOOL CZEBkitDoc::OnOpenDocument(const CString& path) {
    return CDocument::OnOpenDocument(path) ? TRUE : FALSE;
}

void CZEBkitDoc::SwapContents(CDocument& other) {
    auto& library = dynamic_cast<CZEBkitDoc&>(other);
    m_bitmaps.Swap(library.m_bitmaps);
    gdi::HGDIOBJ palette = m_palette.Detach();
    m_palette.Attach(library.m_palette.Detach());
    library.m_palette.Attach(palette);
    std::swap(m_history, library.m_history);
    ListChanged();
    library.ListChanged();
}

void CZEBkitDoc::SetModifiedFlag(BOOL modified) {
    CDocument::SetModifiedFlag(modified);
    if (!modified) m_history.MarkSaved();
}

void CZEBkitDoc::OnEditUndo() {
    ListChanged();
    m_history.Undo(m_bitmaps);
    AfterHistoryStep();
}

void CZEBkitDoc::OnEditRedo() {
    ListChanged();
    m_history.Redo(m_bitmaps);
    AfterHistoryStep();
}

void CZEBkitDoc::AfterHistoryStep() {
    CDocument::SetModifiedFlag(m_history.IsAtSaved() ? FALSE : TRUE);
    UpdateAllViews(nullptr, kHintHistoryStep);
}

void CZEBkitDoc::OnUpdateEditUndo(CCmdUI* ui) { ui->Enable(m_history.CanUndo()); }

void CZEBkitDoc::OnUpdateEditRedo(CCmdUI* ui) { ui->Enable(m_history.CanRedo()); }

BOOL CZEBkitDoc::ReportIfFull() {
    if (m_bitmaps.GetSize() < kMaxEntries) return FALSE;
    AfxMessageBox("The library is full (65535 entries). Nothing was changed.", MB_ICONEXCLAMATION);
    return TRUE;
}
