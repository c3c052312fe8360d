// The library document: the ordered list of entries (device bitmaps) and the
// one palette they share, the library file's reader and writer, the two
// strip operations (EntryDrawing.cpp), and the undo history of the list.
#pragma once

#include <cstdint>
#include <memory>

#include "library/EditHistory.h"
#include "library/PaletteOps.h"
#include "platform/framework/Array.h"
#include "platform/framework/Document.h"
#include "platform/graphics/GdiObjects.h"

// An exact copy of a device bitmap (size, depth and pixel values), the
// caller's; null when the source is no bitmap or memory runs out.
gdi::HBITMAP DuplicateBitmap(gdi::HBITMAP source);

// The program's own command: File > Import Bitmap... (Ctrl+I).
inline constexpr UINT ID_FILE_IMPORT_BITMAP = 32771;
// The Palette menu's commands (PaletteEdit.cpp).
inline constexpr UINT ID_PALETTE_LOAD = 32800;
inline constexpr UINT ID_PALETTE_SAVE_AS = 32801;
inline constexpr UINT ID_PALETTE_SORT_HUE = 32802;
inline constexpr UINT ID_PALETTE_SORT_LIGHTNESS = 32803;
inline constexpr UINT ID_PALETTE_SORT_USE = 32804;
inline constexpr UINT ID_PALETTE_COMPACT = 32805;

class CZEBkitDoc : public CDocument {
public:
    // A library file counts its entries in 16 bits.
    static constexpr int kMaxEntries = 65535;
    // The hint of the views' update after an undo or redo: the entries may
    // stand anywhere now, so a selection names nothing the user chose.
    static constexpr LPARAM kHintHistoryStep = 1;
    // The hint of the views' update after an entry was appended (an import):
    // the views show the new last entry.
    static constexpr LPARAM kHintEntryAdded = 2;
    // The space before, between and above the entries of the strip.
    static constexpr int kEntrySpacing = 10;
    // The hint of the views' update after a palette operation: the entries
    // stand where they stood, their colours or pixel values changed.
    static constexpr LPARAM kHintPaletteChanged = 3;

    // While one lives, the changes the list operations make are the user's
    // and go into the undo history, one step each. A change made without one
    // (by code, not by a command) clears the history, whose steps would no
    // longer fit the list.
    class UndoableEdit {
    public:
        // Everything one outer edit changes is one step: a command on several entries undoes at once.
        explicit UndoableEdit(CZEBkitDoc& doc) : m_doc(doc), m_outer(!doc.m_recording) {
            if (!m_outer) return;
            doc.m_recording = true;
            doc.m_history.BeginGroup();
        }
        ~UndoableEdit() {
            if (!m_outer) return;
            m_doc.m_history.EndGroup();
            m_doc.m_recording = false;
        }
        UndoableEdit(const UndoableEdit&) = delete;
        UndoableEdit& operator=(const UndoableEdit&) = delete;

    private:
        CZEBkitDoc& m_doc;
        bool m_outer;
    };

    CZEBkitDoc() = default;
    ~CZEBkitDoc() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // Reads or writes the library file (LibraryFile.cpp).
    void Serialize(CArchive& ar) override;
    // Destroys every entry, front to back, then the palette, and clears the history.
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const CString& path) override;
    // Entries, palette and history change places with another library's
    // (a file loaded beside this one); every member of the contents is here.
    bool CanSwapContents() const override { return true; }
    void SwapContents(CDocument& other) override;
    // Clearing the flag (a save, New, Open) makes the list as it is now the
    // state that undo and redo come back to unmodified.
    void SetModifiedFlag(BOOL modified = TRUE) override;

    // m_palette when it holds a palette, else null.
    gdi::CPalette* GetLibraryPalette();
    // Appends the bitmap, which becomes the document's; FALSE for a null
    // handle. A bitmap of 1 or 32 bits per pixel is replaced by 8-bit indices
    // of the nearest library colours first: every entry holds indices.
    BOOL AddBitmap(gdi::HBITMAP hBitmap);
    // Appends a bitmap (not null) as the last entry and answers its index; the
    // bitmap is the document's from the call on, destroyed when it cannot be
    // kept (std::bad_alloc or CMemoryException, the list unchanged). Leaves
    // the history and the modified flag alone: AddBitmap's part, and a load's.
    // The entry's CBitmap is shell when given (an empty one), else made here.
    int AppendEntry(gdi::HBITMAP hBitmap, std::unique_ptr<gdi::CBitmap> shell = nullptr);
    // Destroys the entry (in an undoable edit the history keeps it instead);
    // later entries move one place to the front.
    BOOL RemoveBitmap(int nIndex);
    // Takes the entry out of the list and hands its bitmap to the caller (in
    // an undoable edit the history keeps a duplicate of it).
    gdi::HBITMAP DetachBitmap(int nIndex);
    // Moves the entry at nFrom so that it ends at nTo (remove, then insert).
    BOOL MoveBitmap(int nFrom, int nTo);
    // Inserts an exact copy of the entry right after it; FALSE when the index
    // names no entry or the copy cannot be made. Raises CMemoryException
    // when the list cannot grow.
    BOOL DuplicateEntry(int nIndex);

    // Transposes r rows of c bytes in place into c rows of r bytes.
    void TransposePixels(BYTE* pixels, WORD rows, WORD cols);

    // Draws entry nIndex (a valid index) with its top-left corner at (x, y),
    // inverted against the background when selected; answers where the next
    // entry goes: (x + width + kEntrySpacing, y). Enlarged by a whole zoom,
    // each pixel is a zoom x zoom block and so is the spacing.
    gdi::POINT DrawBitmap(gdi::CDC* dc, int nIndex, int x, int y, BOOL bSelected, int zoom = 1);
    // (sum of spacing + width, topMargin + largest height), saturated to
    // drawing coordinates.
    gdi::SIZE GetLibraryExtent(int spacing, int topMargin);
    // Changes with every change to the entry list and to the entries'
    // pixels, so that what is worked out from them (the strip's layout, the
    // palette's usage) knows when to work it out again. No two documents of
    // the process share a revision, so a view moved to another document
    // never takes its list for the old one.
    std::uint64_t GetRevision() const { return m_revision; }

    // ID_FILE_IMPORT_BITMAP (ImportBitmap.cpp).
    void OnFileImportBitmap();

    // The palette operations (PaletteEdit.cpp, PaletteEdit.h). The change's
    // colours become the library palette, all 256 slots, kept in six bits a
    // component; every 8-bit entry's pixels go through its map. One undo
    // step inside an UndoableEdit; marks the library modified and updates
    // the views.
    void ChangePalette(const paletteops::Change& change);
    // How the entries use each pixel value.
    paletteops::Usage CountUsage();
    void OnPaletteLoad();
    void OnPaletteSaveAs();
    void OnPaletteSortHue();
    void OnPaletteSortLightness();
    void OnPaletteSortUse();
    void OnPaletteCompact();

    // ID_EDIT_UNDO and ID_EDIT_REDO, available while there is a step to take.
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* ui);
    void OnUpdateEditRedo(CCmdUI* ui);
    const EditHistory& GetHistory() const { return m_history; }

    // TRUE, after telling the user, when the library holds as many entries as
    // its file can: a paste or an import then adds nothing.
    BOOL ReportIfFull();
    // After a change that undo cannot take back (a first import's palette):
    // no state of the history is the saved one any more.
    void ForgetSavedState() { m_history.ForgetSaved(); }

    CArray<gdi::CBitmap*, gdi::CBitmap*> m_bitmaps;
    gdi::CPalette m_palette;

private:
    bool IsValidIndex(int nIndex) const { return nIndex >= 0 && nIndex < m_bitmaps.GetSize(); }
    // Deletes the entry's CBitmap (and with it its device bitmap) and closes the gap.
    void DestroyEntry(int nIndex);
    // After a change made outside an UndoableEdit.
    void ForgetHistory();
    // Ends an undo or redo: the flag tells whether the list is the saved one.
    void AfterHistoryStep();

    EditHistory m_history;
    bool m_recording = false;  // inside an UndoableEdit

    // Every path that changes m_bitmaps gives the list a new revision.
    void ListChanged() { m_revision = NextRevision(); }
    static std::uint64_t NextRevision();
    std::uint64_t m_revision = NextRevision();
};
