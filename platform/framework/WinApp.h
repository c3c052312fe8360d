// The application object. A program has exactly one, a global of its own
// class, constructed before the entry code runs:
//
//   class CZEBkitApp : public CWinApp {
//   public:
//       BOOL InitInstance() override;
//       void OnAppAbout();
//       static const MessageMap messageMap;
//       const MessageMap* GetMessageMap() const override { return &messageMap; }
//   };
//   const MessageMap CZEBkitApp::messageMap{&CWinApp::messageMap, {
//       OnCommand(ID_APP_ABOUT, &CZEBkitApp::OnAppAbout),
//       OnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),   // base handlers bound by the program
//       OnCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen),
//   }};
//   CZEBkitApp theApp;
//
// The entry code (platform/qt: RunQtApplication) calls InitInstance and,
// when it answers TRUE, Run, which runs the message loop and ends with
// ExitInstance. The application is the last station of command routing.
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/CmdTarget.h"

class CDocTemplate;
class CDocument;
class CWnd;
class CFrameWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    virtual BOOL InitInstance();
    virtual int Run();           // the message loop; answers ExitInstance()
    virtual int ExitInstance();  // answers the exit code
    virtual BOOL OnIdle(LONG count);

    // The template becomes the application's.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    // Destroys the templates with their documents and windows (before the
    // windowing system goes away).
    void DeleteTemplates();

    // Full path first; the library already open (same path, case ignored)
    // is brought to the front without reading it again.
    virtual CDocument* OpenDocumentFile(const CString& path);
    virtual void AddToRecentFileList(const CString& path);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);

    // Asks for a file name with the Open or Save As dialog and the
    // template's filters; FALSE when cancelled.
    BOOL DoPromptFileName(CString& fileName, const CString& title, BOOL open, CDocTemplate* docTemplate);

    // Command handlers of the base.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    // Start-up steps that change nothing on this platform.
    void Enable3dControlsStatic() {}

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;    // the application title ("ZEBkit"), string AFX_IDS_APP_TITLE when not given
    CString m_pszExeName;    // the program file's name without folder
    CString m_pszExePath;    // the program file's full path
    std::vector<CString> m_argv;  // the command line, argv[0] first
    int m_nCmdShow = 1;      // SW_SHOWNORMAL

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// The one application object, or null.
CWinApp* AfxGetApp();
// The main window, or null before it exists.
CWnd* AfxGetMainWnd();
