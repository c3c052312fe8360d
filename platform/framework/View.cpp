/*
 * Joins a view window to its document and paints it on a surface the view owns. Creation adds the
 * view to the document named in the creation context, and destruction takes it out again. A
 * document change only invalidates; drawing waits for PaintSurface, which prepares, erases and
 * draws through one clipped context.
 */
#include "platform/framework/View.h"

#include "platform/framework/Backend.h"
#include "platform/framework/Document.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"

const CRuntimeClass* CView::GetThisClass() { return AbstractClass<CView, CWnd>("CView"); }

const MessageMap CView::messageMap{&CWnd::messageMap,
                                   {
                                       OnWmCreate(&CView::OnCreate),
                                   }};

CView::CView() = default;

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

int CView::OnCreate(CREATESTRUCT* cs) {
    // The cast is unchecked, so lpCreateParams must be null or point to a CCreateContext.
    if (auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr)
        if (context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnSetFocus() {}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnPrepareDC(gdi::CDC*, CPrintInfo*) {}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CHILD | WS_VISIBLE | WS_BORDER;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return CWnd::PreCreateWindow(cs);
}

BOOL CView::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, ui);
}

gdi::HBITMAP CView::PaintSurface(const RECT& update) {
    RECT client;
    GetClientRect(&client);
    const LONG width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return gdi::HBITMAP();
    if (!m_surface.Create(width, height)) return gdi::HBITMAP();
    RECT area;
    // An update wholly outside the client area draws nothing.
    if (!gdi::IntersectRect(&area, &update, &client)) return m_surface.GetSafeHandle();

    gdi::CSurfaceDC dc(m_surface, RECT{});  // the view erases, in OnEraseBkgnd
    if (!dc.IsReady()) return m_surface.GetSafeHandle();
    // Must precede OnPrepareDC, while coordinates are still the client's: in a view scrolled down
    // 300, a top of 10 set afterwards would mean client row -290.
    dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
    try {
        OnPrepareDC(&dc);
        OnEraseBkgnd(&dc);
        OnDraw(&dc);
    } catch (const CException& e) {
        // A failed drawing is reported here, and the caller still gets the surface, perhaps partly
        // painted.
        AfxReportException(e);
    }
    return m_surface.GetSafeHandle();
}

void CView::OnEraseBkgnd(gdi::CDC* dc) {
    RECT clip{};
    dc->GetClipBox(&clip);
    dc->FillSolidRect(&clip, gdi::COLOR_WINDOW_RGB);
}

void CView::OnFilePrint() { AfxMessageBox("Could not start print job.", MB_ICONEXCLAMATION); }

void CView::OnFilePrintPreview() { AfxMessageBox("Could not start print job.", MB_ICONEXCLAMATION); }
