#include "app/MainFrame.h"

#include <iterator>

#include "platform/framework/CommandIds.h"
#include "platform/framework/View.h"

namespace {

// Child, visible, along the bottom edge with its border line on top.
constexpr DWORD kStatusBarStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP;
static_assert(kStatusBarStyle == 0x50008200);

// Pane 0 is the message line; the others show their string while the lock is on.
constexpr UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

const CRuntimeClass* CMainFrame::GetThisClass() { return DynamicClass<CMainFrame, CFrameWnd>("CMainFrame"); }

const MessageMap CMainFrame::messageMap{&CFrameWnd::messageMap, {
    OnWmCreate(&CMainFrame::OnCreate),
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
