#include "library/ZEBkitDoc.h"

#include <memory>
#include <new>

using gdi::CBitmap;

const CRuntimeClass* CZEBkitDoc::GetThisClass() {
    return DynamicClass<CZEBkitDoc, CDocument>("CZEBkitDoc");
}

const MessageMap CZEBkitDoc::messageMap{
    &CDocument::messageMap, {OnCommand(ID_FILE_IMPORT_BITMAP, &CZEBkitDoc::OnFileImportBitmap)}};

CZEBkitDoc::~CZEBkitDoc() {
    // The framework empties the document before deleting it; a document
    // dropped without that still releases what it owns. m_palette's own
    // destructor releases the palette.
    for (auto i = m_bitmaps.GetSize(); i > 0; --i) delete m_bitmaps[i - 1];
}

gdi::CPalette* CZEBkitDoc::GetLibraryPalette() {
    return m_palette.GetSafeHandle() ? &m_palette : nullptr;
}

BOOL CZEBkitDoc::AddBitmap(gdi::HBITMAP hBitmap) {
    // A failed copy can hand us nothing; the list never holds an entry without a bitmap.
    if (!hBitmap) return FALSE;
    std::unique_ptr<CBitmap> entry;
    try {
        entry = std::make_unique<CBitmap>();
    } catch (const std::bad_alloc&) {
        gdi::DeleteObject(hBitmap);  // it is ours from the call on, even when we cannot keep it
        AfxThrowMemoryException();
    }
    entry->Attach(hBitmap);
    m_bitmaps.Add(entry.get());  // raises before the count changes; entry then destroys the bitmap
    entry.release();
    SetModifiedFlag(TRUE);
    return TRUE;
}

void CZEBkitDoc::DestroyEntry(int nIndex) {
    std::unique_ptr<CBitmap> entry(m_bitmaps[nIndex]);
    entry->DeleteObject();
    m_bitmaps.RemoveAt(nIndex);
}

BOOL CZEBkitDoc::RemoveBitmap(int nIndex) {
    if (!IsValidIndex(nIndex)) return FALSE;
    DestroyEntry(nIndex);
    SetModifiedFlag(TRUE);
    return TRUE;
}

gdi::HBITMAP CZEBkitDoc::DetachBitmap(int nIndex) {
    if (!IsValidIndex(nIndex)) return nullptr;
    std::unique_ptr<CBitmap> entry(m_bitmaps[nIndex]);
    gdi::HBITMAP handle(entry->Detach().id);
    m_bitmaps.RemoveAt(nIndex);
    SetModifiedFlag(TRUE);
    return handle;
}

BOOL CZEBkitDoc::MoveBitmap(int nFrom, int nTo) {
    if (!IsValidIndex(nFrom) || !IsValidIndex(nTo) || nFrom == nTo) return FALSE;
    CBitmap* moved = m_bitmaps[nFrom];
    if (nFrom < nTo) {
        for (int i = nFrom; i < nTo; ++i) m_bitmaps[i] = m_bitmaps[i + 1];
    } else {
        for (int i = nFrom; i > nTo; --i) m_bitmaps[i] = m_bitmaps[i - 1];
    }
    m_bitmaps[nTo] = moved;
    SetModifiedFlag(TRUE);
    return TRUE;
}

void CZEBkitDoc::DeleteContents() {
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
