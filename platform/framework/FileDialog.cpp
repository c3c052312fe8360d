#include "platform/framework/FileDialog.h"

#include <filesystem>

#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const CString& defaultExt, const CString& fileName, DWORD flags,
                         const CString& filter, CWnd*)
    : m_flags(flags) {
    m_request.open = openFileDialog != FALSE;
    m_request.title = openFileDialog ? "Open" : "Save As";
    m_request.defaultExtension = defaultExt;
    m_request.initialName = fileName;
    m_request.fileMustExist = (flags & OFN_FILEMUSTEXIST) != 0;
    m_request.allowMultiple = (flags & OFN_ALLOWMULTISELECT) != 0;
    m_request.hideReadOnly = (flags & OFN_HIDEREADONLY) != 0;
    // "Name|pattern|Name|pattern||"
    std::vector<CString> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        std::size_t bar = filter.find('|', start);
        if (bar == CString::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty()) m_request.filters.emplace_back(parts[i], parts[i + 1]);
}

CString AfxActiveDocumentFolder() {
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (!doc || doc->GetPathName().empty()) return {};
    return std::filesystem::path(doc->GetPathName()).parent_path().string();
}

int CFileDialog::DoModal() {
    if (m_request.initialFolder.empty()) m_request.initialFolder = AfxActiveDocumentFolder();
    m_result = AfxFileDialog(m_request);
    return m_result.ok && !m_result.paths.empty() ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return m_result.paths.empty() ? CString() : m_result.paths.front(); }

CString CFileDialog::GetFileName() const { return std::filesystem::path(GetPathName()).filename().string(); }

CString CFileDialog::GetFileExt() const {
    CString ext = std::filesystem::path(GetPathName()).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}
