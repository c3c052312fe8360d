/*
 * Sets the application up and carries it to a visible main window. The resources are set when the
 * global object is constructed, and InitInstance then adds the one document template before it
 * processes the command line, because opening a library relies on that template.
 */
#include "app/ZEBkitApp.h"

#include "app/AboutBox.h"
#include "app/MainFrame.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/CommandLineInfo.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Wnd.h"
#include "platform/qt/QtShellServices.h"
#include "resources/Resource.h"
#include "resources/ZebResources.h"
#include "view/ZEBkitView.h"

CZEBkitApp theApp;

const MessageMap CZEBkitApp::messageMap{&CWinApp::messageMap, {
    OnCommand(ID_APP_ABOUT, &CZEBkitApp::OnAppAbout),
    OnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),
    OnCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen),
}};

// Runs before main(), as theApp is a global, so the resources are in place by the time
// InitInstance names IDR_MAINFRAME.
CZEBkitApp::CZEBkitApp() { AfxSetResources(&ZebResources()); }
CZEBkitApp::~CZEBkitApp() = default;

BOOL CZEBkitApp::InitInstance() {
    // The desktop's side of the shell steps below (socket service, printing).
    InstallQtShellServices();

    Enable3dControlsStatic();
    // Comes before the profile settings are loaded, since the key decides where they are read
    // from.
    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);  // the recent-file list and "PreviewPages"
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, CZEBkitDoc::GetThisClass(),
                                                        CMainFrame::GetThisClass(), CZEBkitView::GetThisClass()));
    EnableShellOpen();
    RegisterShellFileTypes(TRUE);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;
    if (!m_pMainWnd) return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    // Without this the frame gets no dropped files, and CMainFrame::OnDropFiles would not run.
    m_pMainWnd->DragAcceptFiles(TRUE);
    return TRUE;
}

void CZEBkitApp::OnAppAbout() {
    CAboutBox aboutDlg;
    aboutDlg.DoModal();
}
