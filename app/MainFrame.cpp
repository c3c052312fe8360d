#include "app/MainFrame.h"

#include <iterator>
#include <optional>

#include "app/SheetDialogs.h"
#include "library/ImportBitmap.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Progress.h"
#include "platform/framework/WinApp.h"
#include "resources/Resource.h"
#include "view/ViewCommands.h"
#include "platform/framework/View.h"

namespace {

// Child, visible, along the bottom edge with its border line on top.
constexpr DWORD kStatusBarStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP;
static_assert(kStatusBarStyle == 0x50008200);

// Pane 0 is the message line; the next three show their string while the
// lock is on; the last shows the view's zoom.
constexpr UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, ID_INDICATOR_ZOOM};

}  // namespace

const CRuntimeClass* CMainFrame::GetThisClass() { return DynamicClass<CMainFrame, CFrameWnd>("CMainFrame"); }

const MessageMap CMainFrame::messageMap{&CFrameWnd::messageMap, {
    OnWmCreate(&CMainFrame::OnCreate),
    OnWmDropFiles(&CMainFrame::OnDropFiles),
    OnCommand(ID_FILE_IMPORT_SHEET, &CMainFrame::OnFileImportSheet),
    OnCommand(ID_FILE_EXPORT_SHEET, &CMainFrame::OnFileExportSheet),
    OnCommandRange(ID_FILE_DITHER_NONE, ID_FILE_DITHER_FLOYD_STEINBERG, &CMainFrame::OnFileDither),
    OnUpdateCommandRange(ID_FILE_DITHER_NONE, ID_FILE_DITHER_FLOYD_STEINBERG, &CMainFrame::OnUpdateFileDither),
    OnCommand(ID_VIEW_PALETTE, &CMainFrame::OnViewPalette),
    OnUpdateCommand(ID_VIEW_PALETTE, &CMainFrame::OnUpdateViewPalette),
}};

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

int CMainFrame::OnCreate(CREATESTRUCT* cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_wndStatusBar.Create(this, kStatusBarStyle, AFX_IDW_STATUS_BAR)) return -1;
    if (!m_wndStatusBar.SetIndicators(indicators, int(std::size(indicators)))) return -1;
    return 0;
}

void CMainFrame::OnDropFiles(HDROP drop) {
    SetForegroundWindow();
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr);
    // Many files together show how far they are; one shows its own load or import.
    std::optional<CProgress> progress;
    if (count > 1) progress.emplace("Importing", count);
    for (UINT i = 0; i < count; ++i) {
        if (progress) progress->Step(i);
        CString path;
        DragQueryFile(drop, i, &path);
        // The library open at this moment: an earlier file of the drop may have opened another.
        auto* doc = dynamic_cast<CZEBkitDoc*>(GetActiveDocument());
        if (doc && IsImageFile(path)) ImportBitmapFileReported(*doc, path, ImportDithering());
        else if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(path);
    }
}

void CMainFrame::OnFileImportSheet() {
    if (auto* doc = dynamic_cast<CZEBkitDoc*>(GetActiveDocument())) ImportSheet(*this, *doc);
}

void CMainFrame::OnFileExportSheet() {
    if (auto* doc = dynamic_cast<CZEBkitDoc*>(GetActiveDocument())) ExportSheet(*this, *doc);
}

namespace {

// File > Import Dithering's items, in menu order.
Dither DitherOfCommand(UINT id) {
    return id == ID_FILE_DITHER_ORDERED           ? Dither::Ordered
           : id == ID_FILE_DITHER_FLOYD_STEINBERG ? Dither::FloydSteinberg
                                                  : Dither::None;
}

}  // namespace

BOOL CMainFrame::OnFileDither(UINT id) {
    SetImportDithering(DitherOfCommand(id));
    return TRUE;
}

void CMainFrame::OnUpdateFileDither(CCmdUI* ui) { ui->SetCheck(DitherOfCommand(ui->m_nID) == ImportDithering() ? 1 : 0); }

void CMainFrame::OnViewPalette() { m_paletteWindow.Toggle(); }

void CMainFrame::OnIdle() {
    CFrameWnd::OnIdle();
    m_paletteWindow.Refresh();
}

void CMainFrame::OnUpdateViewPalette(CCmdUI* ui) { ui->SetCheck(m_paletteWindow.IsVisible() ? 1 : 0); }
