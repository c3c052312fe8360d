/*
 * Runs the application's life from registration to exit and passes document work on to its
 * templates. Run blocks in the backend's message loop and then calls ExitInstance, which stops the
 * request service and saves the settings. Files to open, from the dialog or elsewhere, go through
 * OpenDocumentFile, which looks for an already open document before it asks the first template.
 * The templates own the documents, so DeleteTemplates ends them all.
 */
#include "platform/framework/WinApp.h"

#include <filesystem>

#include "platform/desktop/CommandLineInfo.h"
#include "platform/desktop/ProfileStore.h"
#include "platform/desktop/RecentFileList.h"
#include "platform/framework/Backend.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/ShellServices.h"

namespace afx_detail {
void RegisterApp(CWinApp* app);
void UnregisterApp(CWinApp* app);
}  // namespace afx_detail

// The update entry names only the first recent-file item because its handler rebuilds the whole
// list. The range sends all sixteen commands to one handler, which takes the index from the
// identifier: ID_FILE_MRU_FILE1 + 2 is entry 2.
const MessageMap CWinApp::messageMap{&CCmdTarget::messageMap,
                                     {
                                         OnCommand(ID_APP_EXIT, &CWinApp::OnAppExit),
                                         OnUpdateCommand(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu),
                                         OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16,
                                                        &CWinApp::OnOpenRecentFile),
                                     }};

CWinApp::CWinApp(const char* appName) {
    if (appName) m_pszAppName = appName;
    afx_detail::RegisterApp(this);
}

CWinApp::~CWinApp() {
    DeleteTemplates();
    afx_detail::UnregisterApp(this);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    // Without a main window the loop is skipped, but ExitInstance still runs and gives the exit
    // code.
    if (Backend* backend = AfxGetBackend(); backend && m_pMainWnd) backend->RunMessageLoop();
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    if (ShellServices* services = AfxGetShellServices()) services->StopExecuteService();
    // After an unregister run, saving here would bring back the settings file just removed.
    if (!m_bNoSettingsAtExit) SaveStdProfileSettings();
    return m_nExitCode;
}

BOOL CWinApp::OnIdle(LONG) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) frame->OnIdle();
    return FALSE;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate) {
    if (docTemplate) m_templates.push_back(std::move(docTemplate));
}

void CWinApp::DeleteTemplates() {
    // Cleared first, so that code run while the templates are destroyed finds no main window
    // instead of a dying one. The destructor may repeat this call; the list is then empty.
    m_pMainWnd = nullptr;
    m_templates.clear();
}

CDocument* CWinApp::FindOpenDocument(const CString& path) const {
    const CString full = MakeFullPath(path);
    for (auto& t : m_templates) {
        // A document without a path has not been saved yet and matches no file.
        CDocument* doc = t->GetOnlyDocument();
        // The same file is the same canonical path, compared exactly: names differing in case are different files here.
        if (doc && !doc->GetPathName().empty() && MakeFullPath(doc->GetPathName()) == full) return doc;
    }
    return nullptr;
}

CDocument* CWinApp::OpenDocumentFile(const CString& path) {
    if (m_templates.empty()) return nullptr;
    if (CDocument* doc = FindOpenDocument(path)) {
        // Already open: nothing is read again and nothing is asked.
        if (m_pMainWnd) m_pMainWnd->SetForegroundWindow();
        return doc;
    }
    // A symbolic link (our shell shortcut) is opened as its target.
    return m_templates.front()->OpenDocumentFile(MakeFullPath(path));
}

void CWinApp::AddToRecentFileList(const CString& path) {
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

BOOL CWinApp::SaveAllModified() {
    for (auto& t : m_templates)
        if (!t->SaveAllModified()) return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (auto& t : m_templates) t->CloseAllDocuments(endSession);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, const CString& title, BOOL open, CDocTemplate* docTemplate) {
    std::vector<CDocTemplate*> templates;
    if (docTemplate) templates.push_back(docTemplate);
    else
        for (auto& t : m_templates) templates.push_back(t.get());
    return AfxPromptFileName(fileName, title, open, templates);
}

void CWinApp::OnFileNew() {
    // The empty name asks the template for a new document. It goes there directly because the
    // application's own OpenDocumentFile takes its argument as a file path.
    if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(CString());
}

void CWinApp::OnFileOpen() {
    CString name;
    if (!DoPromptFileName(name, "Open", TRUE, nullptr)) return;
    OpenDocumentFile(name);
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}
