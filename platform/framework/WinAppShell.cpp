// The shell side of the application object: settings file, recent-file list,
// desktop registration, command line and execute requests.
#include <cctype>
#include <filesystem>
#include <span>

#include "platform/desktop/CommandLineInfo.h"
#include "platform/desktop/DdeCommand.h"
#include "platform/desktop/ProfileStore.h"
#include "platform/desktop/RecentFileList.h"
#include "platform/desktop/ShellRegistration.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/ShellServices.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

namespace {

ShellServices* g_shellServices = nullptr;

const char* const kCouldNotPrint = "Could not start print job.";

// A printer name that names a PDF file to print into.
bool IsPdfFileName(const CString& printer) {
    if (printer.size() < 4) return false;
    CString ending = printer.substr(printer.size() - 4);
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".pdf";
}

// The icon image of the given size as RGBA; transparent where the mask is set.
ShellIconImage RgbaOfIcon(const IconResource* icon, int size) {
    if (icon)
        for (const IconImage& image : icon->images)
            if (image.width == size && image.height == size)
                if (std::vector<BYTE> rgba = image.Rgba(); !rgba.empty())
                    return {std::uint32_t(size), std::uint32_t(size), std::move(rgba)};
    return {};
}

std::filesystem::path ProgramPathOf(const CWinApp& app) {
    if (!app.m_pszExePath.empty() && app.m_pszExePath[0] == '/') return app.m_pszExePath;
    return ShellRegistration::CurrentProgramPath();
}

// zebtool lies beside the program once installed; in the build tree it has
// a folder of its own next to the program's.
ShellRegistrationOptions OptionsFor(const CWinApp& app, UINT appIconId) {
    ShellRegistrationOptions options =
        ShellRegistrationOptions::ForProgram(ProgramPathOf(app), AfxShellIcons(appIconId));
    std::error_code ec;
    const std::filesystem::path buildTreeTool = options.programPath.parent_path().parent_path() / "tools" / "zebtool";
    if (!std::filesystem::exists(options.toolPath, ec) && std::filesystem::is_regular_file(buildTreeTool, ec))
        options.toolPath = buildTreeTool;
    return options;
}

}  // namespace

void AfxSetShellServices(ShellServices* services) { g_shellServices = services; }
ShellServices* AfxGetShellServices() { return g_shellServices; }

// The application's icon has the template's number; the document's icon
// follows it (index 1 of the program's icons).
ShellIcons AfxShellIcons(UINT appIconId) {
    const IconResource* appIcon = appIconId ? AfxFindIcon(appIconId) : nullptr;
    const IconResource* docIcon = appIconId ? AfxFindIcon(appIconId + 1) : nullptr;
    if (!docIcon) docIcon = appIcon;
    return ShellIcons{RgbaOfIcon(appIcon, 16), RgbaOfIcon(appIcon, 32), RgbaOfIcon(docIcon, 16),
                      RgbaOfIcon(docIcon, 32)};
}

// Settings.

void CWinApp::SetRegistryKey(const CString& key) {
    if (m_pszAppName.empty()) m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    m_pszRegistryKey = key;
    const std::filesystem::path file = ProfileStore::DefaultPath(key, m_pszAppName);
    m_pszProfileName = file.string();
    m_pProfile = std::make_unique<ProfileStore>(file);
    m_pProfile->Load();
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU) {
    if (maxMRU > ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1) maxMRU = ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1;
    if (maxMRU > 0) {
        m_pRecentFileList =
            std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d", int(maxMRU), 30);
        if (m_pProfile) m_pRecentFileList->ReadList(*m_pProfile);
    }
    m_nNumPreviewPages = GetProfileInt("Settings", "PreviewPages", 0);
}

void CWinApp::SaveStdProfileSettings() {
    if (!m_pProfile) return;
    ProfileStore::Batch batch(*m_pProfile);
    if (m_pRecentFileList) m_pRecentFileList->WriteList(*m_pProfile);
    if (m_nNumPreviewPages != 0) m_pProfile->WriteProfileInt("Settings", "PreviewPages", int(m_nNumPreviewPages));
}

CString CWinApp::GetProfileString(const CString& section, const CString& entry, const CString& defaultValue) {
    return m_pProfile ? m_pProfile->GetProfileString(section, entry, defaultValue) : defaultValue;
}

UINT CWinApp::GetProfileInt(const CString& section, const CString& entry, int defaultValue) {
    return UINT(m_pProfile ? m_pProfile->GetProfileInt(section, entry, defaultValue) : defaultValue);
}

BOOL CWinApp::WriteProfileString(const CString& section, const CString& entry, const CString& value) {
    return m_pProfile ? m_pProfile->WriteProfileString(section, entry, value) : FALSE;
}

BOOL CWinApp::WriteProfileInt(const CString& section, const CString& entry, int value) {
    return m_pProfile ? m_pProfile->WriteProfileInt(section, entry, value) : FALSE;
}

// Shell registration and the execute-request service.

CString CWinApp::GetServiceName() const {
    if (!m_pszExeName.empty() || m_argv.empty()) return m_pszExeName;
    return std::filesystem::path(m_argv.front()).stem().string();
}

void CWinApp::EnableShellOpen() {
    ShellServices* services = AfxGetShellServices();
    const CString name = GetServiceName();
    if (!services || name.empty()) return;
    // A second instance finds the name taken; it runs on without the service.
    m_bServesRequests = services->StartExecuteService(
        name, [](const CString& command) { return ParseDdeCommand(command).has_value(); },
        [this](const CString& command) { OnDDECommand(command); });
}

void CWinApp::RegisterShellFileTypes(BOOL) {
    if (m_templates.empty()) return;
    ShellRegistration registration(OptionsFor(*this, m_templates.front()->m_nIDResource));
    registration.Register();  // a failed write is silent; start-up goes on
}

void CWinApp::UnregisterShellFileTypes() {
    // Only files that hold exactly what we would write are removed, icons included.
    const UINT iconId = m_templates.empty() ? 0 : m_templates.front()->m_nIDResource;
    ShellRegistration(OptionsFor(*this, iconId)).Unregister();
    if (m_pProfile) m_pProfile->Remove();
    else if (!m_pszRegistryKey.empty()) ProfileStore(ProfileStore::DefaultPath(m_pszRegistryKey, m_pszAppName)).Remove();
}

// The command line.

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    std::span<const CString> args(m_argv);
    ::ParseCommandLine(args.empty() ? args : args.subspan(1), info);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    // A request that fails ends the run with status 1 (after its message).
    auto failed = [this] {
        m_nExitCode = 1;
        return FALSE;
    };
    if (!info.IsValid()) {
        AfxMessageBox(info.m_strError, MB_ICONEXCLAMATION);
        return failed();
    }
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr)) OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        if (HandOverToRunningEditor(info.m_strFileName)) {
            m_bNoSettingsAtExit = true;  // the running editor keeps them
            return FALSE;
        }
        return OpenDocumentFile(info.m_strFileName) != nullptr ? TRUE : failed();
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Printed from a hidden window; the run ends afterwards either way.
        m_nCmdShow = SW_HIDE;
        if (!OpenDocumentFile(info.m_strFileName) || !m_pMainWnd || !PrintActiveView(info)) return failed();
        return FALSE;
    case CCommandLineInfo::FileDDE:
        m_nCmdShow = SW_HIDE;
        return TRUE;
    case CCommandLineInfo::AppUnregister:
        UnregisterShellFileTypes();
        m_bNoSettingsAtExit = true;
        if (!info.m_bRunEmbedded) AfxMessageBox(ShellRegistration::kUnregisteredMessage, MB_OK);
        return FALSE;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    }
    return FALSE;
}

bool CWinApp::HandOverToRunningEditor(const CString& path) {
    ShellServices* services = AfxGetShellServices();
    const CString full = MakeFullPath(path);
    // A name with a quote has no request form; it opens here.
    if (m_bServesRequests || !services || full.find('"') != CString::npos) return false;
    return services->SendExecuteRequest(GetServiceName(), "[open(\"" + full + "\")]");
}

BOOL CWinApp::PrintActiveView(const CCommandLineInfo& info) {
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (!frame) return FALSE;
    if (info.m_nShellCommand != CCommandLineInfo::FilePrintTo) {
        // The view's own print preparation picks no printer: it says so, and nothing is printed.
        frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        return FALSE;
    }
    CView* view = frame->GetActiveView();
    ShellServices* services = AfxGetShellServices();
    if (!view || !services ||
        !services->PrintView(*view, info.m_strPrinterName, info.m_strDriverName, info.m_strPortName)) {
        AfxMessageBox(kCouldNotPrint, MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

BOOL CWinApp::OnDDECommand(const CString& command) {
    const std::optional<DdeCommand> request = ParseDdeCommand(command);
    if (!request) return FALSE;
    if (request->kind == DdeCommand::Kind::Open) {
        if (m_pMainWnd) {
            if (!m_pMainWnd->IsWindowVisible()) m_pMainWnd->ShowWindow(SW_SHOW);
            m_pMainWnd->SetForegroundWindow();  // restores a minimised window
        }
        OpenDocumentFile(request->path);
        return TRUE;
    }
    // The library is closed after printing: its changes are asked about
    // first, and Cancel refuses the request. (Another file's open asks itself.)
    if (CDocument* open = FindOpenDocument(request->path); open && !open->SaveModified()) return TRUE;
    CDocument* doc = OpenDocumentFile(request->path);
    if (!doc || !m_pMainWnd) return TRUE;  // did not open: nothing printed, nothing closed
    CCommandLineInfo info;
    info.m_strFileName = request->path;
    if (request->kind == DdeCommand::Kind::PrintTo) {
        info.m_nShellCommand = CCommandLineInfo::FilePrintTo;
        info.m_strPrinterName = request->printer;
        info.m_strDriverName = request->driver;
        info.m_strPortName = request->port;
    } else {
        info.m_nShellCommand = CCommandLineInfo::FilePrint;
    }
    // The request's sender has a current folder of its own, unknown here: a
    // PDF file is named by its full path, or is no printer at all.
    if (info.m_nShellCommand == CCommandLineInfo::FilePrintTo && IsPdfFileName(info.m_strPrinterName) &&
        info.m_strPrinterName[0] != '/')
        AfxMessageBox(kCouldNotPrint, MB_ICONEXCLAMATION);
    else
        PrintActiveView(info);
    // Closed without a further question; closing the only library ends the run.
    doc->OnCloseDocument();
    return TRUE;
}

// The recent-file list in the File menu.

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui) {
    if (!ui) return;
    CRecentFileList* list = m_pRecentFileList.get();
    CMenu* menu = ui->m_pMenu;
    if (!menu || ui->m_pSubMenu) {
        ui->Enable(list && !list->IsEmpty());
        return;
    }
    if (m_strRecentOriginal.empty()) menu->GetMenuString(ui->m_nIndex, m_strRecentOriginal, MF_BYPOSITION);

    // Take out the items of the last rebuild (the first stays as the anchor).
    const UINT first = ui->m_nIndex;
    while (first + 1 < menu->GetMenuItemCount()) {
        const UINT id = menu->GetMenuItemID(int(first + 1));
        if (id <= ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_FILE16) break;
        menu->DeleteMenu(first + 1, MF_BYPOSITION);
    }

    if (!list || list->IsEmpty()) {
        // With an empty list the item keeps its own text and is grey.
        menu->ModifyMenu(first, MF_BYPOSITION, ID_FILE_MRU_FILE1, m_strRecentOriginal);
        ui->m_nIndexMax = menu->GetMenuItemCount();
        ui->Enable(FALSE);
        return;
    }

    std::error_code ec;
    const CString currentDir = std::filesystem::current_path(ec).string();
    UINT position = first;
    bool firstItem = true;
    for (int i = 0; i < list->GetSize(); ++i) {
        if ((*list)[i].empty()) continue;
        const CString text = list->GetMenuText(i, currentDir);
        const UINT id = list->GetStartID() + UINT(i);
        if (firstItem) {
            menu->ModifyMenu(first, MF_BYPOSITION, id, text);
            firstItem = false;
        } else {
            menu->InsertMenu(++position, MF_BYPOSITION, id, text);
        }
    }
    ui->Enable(TRUE);
    // The inserted items are enabled; the frame goes on after the last of them.
    ui->m_nIndex = position;
    ui->m_nIndexMax = menu->GetMenuItemCount();
}

BOOL CWinApp::OnOpenRecentFile(UINT id) {
    if (!m_pRecentFileList || id < ID_FILE_MRU_FILE1) return FALSE;
    const int index = int(id - ID_FILE_MRU_FILE1);
    if (index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].empty()) return FALSE;
    const CString path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path)) return TRUE;
    // The open path has told the user why; an entry that was never tried
    // (Cancel at the save query) stays.
    const bool stopped = !m_templates.empty() && m_templates.front()->m_bStoppedAtSaveQuery;
    if (!stopped) m_pRecentFileList->Remove(index);
    return TRUE;
}
