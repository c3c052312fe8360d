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

class CCommandLineInfo;
class CRecentFileList;
class ProfileStore;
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
    // Every 250 ms from the backend's timer: the main frame's OnIdle.
    virtual BOOL OnIdle(LONG count);

    // The template becomes the application's.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    // Destroys the templates with their documents and windows (before the
    // windowing system goes away).
    void DeleteTemplates();

    // Full path first; the library already open (the same canonical path)
    // is brought to the front without reading it again.
    virtual CDocument* OpenDocumentFile(const CString& path);
    // The open document whose file path names (the same canonical path), or null.
    CDocument* FindOpenDocument(const CString& path) const;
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

    // Settings (WinAppShell.cpp). The registry key becomes an INI file:
    // ProfileStore::DefaultPath(key, m_pszAppName). Before SetRegistryKey
    // nothing is read or written.
    void SetRegistryKey(const CString& key);
    // Creates the recent-file list with maxMRU entries ("Recent File List",
    // "File1"...) and reads it, and reads "Settings" "PreviewPages".
    void LoadStdProfileSettings(UINT maxMRU = 4);
    // The recent-file list (group deleted, then rewritten) and "PreviewPages"
    // when it is not 0. Failures are ignored.
    void SaveStdProfileSettings();
    CString GetProfileString(const CString& section, const CString& entry, const CString& defaultValue = {});
    UINT GetProfileInt(const CString& section, const CString& entry, int defaultValue);
    BOOL WriteProfileString(const CString& section, const CString& entry, const CString& value);
    BOOL WriteProfileInt(const CString& section, const CString& entry, int value);

    // Shell steps of start-up (WinAppShell.cpp).
    // Starts the execute-request service named after the program file.
    void EnableShellOpen();
    // The service's name: the program file's name.
    CString GetServiceName() const;
    // Writes the desktop registration of the first template's file type
    // (only the files that differ); failures are silent.
    void RegisterShellFileTypes(BOOL compat = FALSE);
    // Removes the registration and the settings file.
    void UnregisterShellFileTypes();
    void ParseCommandLine(CCommandLineInfo& info);
    // Carries out the command line's action; FALSE ends the run. A file to
    // open goes to the editor that already serves the requests, when one
    // runs: it opens the file there (after its save query), and this run ends.
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // One execute request: [open("p")], [print("p")], [printto("p","printer","driver","port")].
    // FALSE when the text is not one of them.
    virtual BOOL OnDDECommand(const CString& command);
    // Prints the main window's view as /p (no printer: "Could not start print
    // job.") or, with printer names, as /pt. FALSE when nothing was printed.
    BOOL PrintActiveView(const CCommandLineInfo& info);

    // The recent-file items of the File menu (the item ID_FILE_MRU_FILE1
    // stands for the whole list), and choosing one of them.
    void OnUpdateRecentFileMenu(CCmdUI* ui);
    BOOL OnOpenRecentFile(UINT id);

    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    UINT m_nNumPreviewPages = 0;
    CString m_pszRegistryKey;
    CString m_pszProfileName;  // the settings file
    // This run writes no settings at its end: it removed them, or handed its
    // file to the editor already running.
    bool m_bNoSettingsAtExit = false;
    bool m_bServesRequests = false;  // this run answers the execute requests
    int m_nExitCode = 0;  // ExitInstance's answer: 1 once a command-line request has failed

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;    // the application title ("ZEBkit"), string AFX_IDS_APP_TITLE when not given
    CString m_pszExeName;    // the program file's name without folder
    CString m_pszExePath;    // the program file's full path
    std::vector<CString> m_argv;  // the command line, argv[0] first
    int m_nCmdShow = 1;      // SW_SHOWNORMAL

private:
    // TRUE when another instance of the program took the file to open.
    bool HandOverToRunningEditor(const CString& path);

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<ProfileStore> m_pProfile;
    CString m_strRecentOriginal;  // the menu item's own text, shown while the list is empty
};

// The one application object, or null.
CWinApp* AfxGetApp();
// The main window, or null before it exists.
CWnd* AfxGetMainWnd();
