// Views: the window that shows a document inside its frame.
//
// A program's view derives from CView (or CScrollView), names itself with a
// runtime class for the document template, and draws in OnDraw:
//
//   class CZEBkitView : public CScrollView {
//   public:
//       static const CRuntimeClass* GetThisClass();   // DynamicClass<CZEBkitView, CScrollView>("CZEBkitView")
//       const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
//       CZEBkitDoc* GetDocument() const { return static_cast<CZEBkitDoc*>(m_pDocument); }
//       void OnDraw(gdi::CDC* dc) override;
//       void OnInitialUpdate() override;
//       void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
//   };
//
// Commands reach the view first; what it does not handle goes on to its
// document (then the template, the frame and the application).
#pragma once

#include <vector>

#include "platform/framework/Wnd.h"
#include "platform/graphics/GdiObjects.h"

class CDocument;
class CPrintInfo;

class CView : public CWnd {
public:
    CView();
    ~CView() override;  // leaves its document
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    CDocument* GetDocument() const { return m_pDocument; }

    // Paints the view; dc is prepared (OnPrepareDC) and clipped to the update area.
    virtual void OnDraw(gdi::CDC* dc) = 0;
    // Before OnDraw, with the same context: erases the update area (the clip
    // box) to the window colour. A view that covers parts of it opaquely
    // itself may erase only the rest, so no pixel is written twice.
    virtual void OnEraseBkgnd(gdi::CDC* dc);
    // After every successful New and Open: calls OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    // The document changed: invalidates the whole client area with erase.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // Sets up a context for drawing this view's contents (scrolling views
    // move the viewport origin).
    virtual void OnPrepareDC(gdi::CDC* dc, CPrintInfo* info = nullptr);
    // The parts of the drawing that printing keeps whole, in drawing
    // coordinates and reading order; it lays them out in rows on the page.
    // None: the drawing is printed as one piece.
    virtual std::vector<RECT> GetPrintPieces() { return {}; }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    WindowKind GetWindowKind() const override { return WindowKind::View; }

    // Routes to this view's maps, then to the document.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

    // For the backend: paints the update rectangle (client coordinates) on
    // the view's true-colour surface, the size of the client area, and
    // answers the surface (32 bits per pixel, 0x00RRGGBB, read it with
    // gdi::BitmapData). The update area is first erased (OnEraseBkgnd).
    gdi::HBITMAP PaintSurface(const RECT& update);

    // Printing is not offered by this framework's views; kept for the command table.
    void OnFilePrint();
    void OnFilePrintPreview();

    int OnCreate(CREATESTRUCT* cs);
    void OnSetFocus();

    CDocument* m_pDocument = nullptr;

private:
    gdi::CSurface m_surface;
};
