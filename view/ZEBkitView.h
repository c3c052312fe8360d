// The strip view: every library entry side by side in one horizontal strip,
// placed by the strip layout (StripLayout.h).
// The selected entry (m_nSelected, -1 for none) is drawn inverted against the
// background, inside a dotted frame. A press selects, moves or deselects;
// Delete removes the selected entry; the arrow, page, Home and End keys move
// the view; the edit commands exchange entries with the clipboard; selected
// entries dragged out of the window go to other programs as PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "library/ZEBkitDoc.h"
#include "platform/framework/ScrollView.h"
#include "view/StripLayout.h"
#include "view/ViewCommands.h"

class CZEBkitView : public CScrollView {
public:
    CZEBkitView();
    ~CZEBkitView() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    CZEBkitDoc* GetDocument() const { return static_cast<CZEBkitDoc*>(m_pDocument); }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnDraw(gdi::CDC* dc) override;
    // Only what the entries leave uncovered.
    void OnEraseBkgnd(gdi::CDC* dc) override;
    // Every entry, where the strip draws it.
    std::vector<gdi::RECT> GetPrintPieces() override;

    // The scroll range follows the strip's extent.
    void UpdateScrollSizes();

    // Mouse and keyboard.
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    // The status bar tells what lies under the pointer; Ctrl+wheel zooms about it.
    void OnMouseMove(UINT flags, POINT point);
    void OnMouseLeave();
    BOOL OnWheel(const WheelInput& wheel) override;

    // Zoom: the whole strip enlarged by a whole step, each pixel a block.
    static constexpr int kZoomSteps[] = {1, 2, 3, 4, 6, 8, 12, 16};
    int GetZoom() const { return m_zoom; }
    // Sets the zoom (one of kZoomSteps) keeping the strip under the client
    // point where it is, and remembers it in the settings.
    void SetZoom(int zoom, POINT about);
    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnViewZoomActual();
    void OnUpdateViewZoomIn(CCmdUI* ui);
    void OnUpdateViewZoomOut(CCmdUI* ui);
    void OnUpdateViewZoomActual(CCmdUI* ui);
    void OnUpdateIndicatorZoom(CCmdUI* ui);
    // The status bar's text for a strip point (zoomed): the entry, its size,
    // and the pixel's place, index and colour; empty off the entries.
    CString DescribePoint(POINT stripPoint);

    // Clipboard commands (ViewClipboard.cpp).
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnUpdateNeedSelection(CCmdUI* ui);
    void OnUpdateEditPaste(CCmdUI* ui);

    // The entry whose rectangle holds the point (strip coordinates, zoomed), or -1.
    int EntryAt(POINT stripPoint) const;
    // Where the strip puts the document's entries, made again after any
    // change to the list. Raises the out-of-memory error when it cannot be made.
    const StripLayout& GetStripLayout() const { return m_layout.Get(*GetDocument()); }
    // Scrolls, only if needed, so that the last entry shows: after a paste,
    // and on the update that tells of an appended entry (an import's).
    void ShowLastEntry();

    // Several selected at once (Ctrl+click, Shift+click, Select All):
    // m_nSelected is the first of them, m_moreSelected the others, rising.
    // A plain press only ever sets m_nSelected, as a single selection.
    std::vector<int> GetSelection() const;  // rising, entries of the library only
    void SetSelection(const std::vector<int>& entries);  // rising
    void ClearSelection();
    // ID_FILE_EXPORT_ENTRIES (ViewExport.cpp).
    void OnFileExportEntries();
    void OnUpdateFileExportEntries(CCmdUI* ui);
    void OnEditSelectAll();
    void OnEditDuplicate();
    void OnUpdateEditSelectAll(CCmdUI* ui);

    int m_nSelected = -1;
    std::vector<int> m_moreSelected;

private:
    // A press without modifier while several are selected: all of them move
    // together, in their order, to the place of entry `to`. One undo step.
    void MoveSelectedTo(int to);
    // The client point in strip coordinates.
    POINT StripPoint(POINT client);
    // Offers the entries to other programs as PNG files and the first as an
    // image, selected while they go; nothing in the library changes.
    void DragOut(const std::vector<int>& entries);
    void ShowPointerText(const CString& text);

    mutable StripLayoutCache m_layout;
    int m_zoom = 1;
    bool m_zoomRead = false;      // from the settings, at the first initial update
    POINT m_pointer{};            // where the pointer was last seen, in client coordinates
    CString m_pointerText;        // what the message line tells of it; empty: nothing
    int m_nAnchor = -1;           // the entry last clicked: where a Shift+click range starts
    // A plain press on an entry that was selected (which deselected it) or
    // that it selected: moved far enough with the button held, it drags
    // those entries out. Any change to the library since the press ends it.
    struct PendingDrag {
        POINT from;
        std::vector<int> entries;
        std::uint64_t revision;
    };
    std::optional<PendingDrag> m_pendingDrag;
};
