// The library document: the ordered list of entries (device bitmaps) and the
// one palette they share, the library file's reader and writer, and the two
// strip operations the view draws with.
#pragma once

#include "platform/framework/Array.h"
#include "platform/framework/Document.h"
#include "platform/graphics/GdiObjects.h"

// The program's own command: File > Import Bitmap... (Ctrl+I).
inline constexpr UINT ID_FILE_IMPORT_BITMAP = 32771;

class CZEBkitDoc : public CDocument {
public:
    CZEBkitDoc() = default;
    ~CZEBkitDoc() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // Reads or writes the library file (LibraryFile.cpp).
    void Serialize(CArchive& ar) override;
    // Destroys every entry, front to back, then the palette.
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const CString& path) override;

    // m_palette when it holds a palette, else null.
    gdi::CPalette* GetLibraryPalette();
    // Appends the bitmap, which becomes the document's; FALSE for a null handle.
    BOOL AddBitmap(gdi::HBITMAP hBitmap);
    // Destroys the entry; later entries move one place to the front.
    BOOL RemoveBitmap(int nIndex);
    // Takes the entry out of the list and hands its bitmap to the caller.
    gdi::HBITMAP DetachBitmap(int nIndex);
    // Moves the entry at nFrom so that it ends at nTo (remove, then insert).
    BOOL MoveBitmap(int nFrom, int nTo);

    // Transposes r rows of c bytes in place into c rows of r bytes.
    void TransposePixels(BYTE* pixels, WORD rows, WORD cols);

    // Draws entry nIndex (a valid index) with its top-left corner at (x, y),
    // inverted against the background when selected; answers where the next
    // entry goes: (x + width + 10, y).
    gdi::POINT DrawBitmap(gdi::CDC* dc, int nIndex, int x, int y, BOOL bSelected);
    // (sum of spacing + width, topMargin + largest height).
    gdi::SIZE GetLibraryExtent(int spacing, int topMargin);

    // ID_FILE_IMPORT_BITMAP (ImportBitmap.cpp).
    void OnFileImportBitmap();

    CArray<gdi::CBitmap*, gdi::CBitmap*> m_bitmaps;
    gdi::CPalette m_palette;

private:
    bool IsValidIndex(int nIndex) const { return nIndex >= 0 && nIndex < m_bitmaps.GetSize(); }
    // Deletes the entry's CBitmap (and with it its device bitmap) and closes the gap.
    void DestroyEntry(int nIndex);
};
