#include "app/ZEBkitApp.h"

#include <span>

#include "app/AboutBox.h"
#include "app/MainFrame.h"
#include "library/ZEBkitDoc.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/CommandLineInfo.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Wnd.h"
#include "resources/Resource.h"
#include "resources/ZebResources.h"
#include "view/ZEBkitView.h"

namespace {

// The start-up action of the command line: a new library or the file named.
BOOL ProcessShellCommand(CWinApp& app, const CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        app.OnFileNew();
        return app.m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return app.OpenDocumentFile(info.m_strFileName) != nullptr;
    default:
        return FALSE;
    }
}

}  // namespace

CZEBkitApp theApp;

const MessageMap CZEBkitApp::messageMap{&CWinApp::messageMap, {
    OnCommand(ID_APP_ABOUT, &CZEBkitApp::OnAppAbout),
    OnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),
    OnCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen),
}};

CZEBkitApp::CZEBkitApp() { AfxSetResources(&ZebResources()); }
CZEBkitApp::~CZEBkitApp() = default;

BOOL CZEBkitApp::InitInstance() {
    Enable3dControlsStatic();
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, CZEBkitDoc::GetThisClass(),
                                                        CMainFrame::GetThisClass(), CZEBkitView::GetThisClass()));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(std::span<const CString>(m_argv).subspan(m_argv.empty() ? 0 : 1), cmdInfo);
    if (!ProcessShellCommand(*this, cmdInfo)) return FALSE;
    if (!m_pMainWnd) return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    m_pMainWnd->DragAcceptFiles(TRUE);
    return TRUE;
}

void CZEBkitApp::OnAppAbout() {
    CAboutBox aboutDlg;
    aboutDlg.DoModal();
}
