/*
 * Asks the user for a file name and decides in which folder a dialog opens. AfxPromptFileName
 * turns document templates into filters and hands the request to AfxFileDialog.
 * AfxFileDialogStartFolder and AfxFileDialogLeft work as a pair around a dialog: the second
 * records where it was left, and the first reads that record for the next one. They share one
 * in-memory record, which starts empty in each run.
 */
#include "platform/framework/FileDialog.h"

#include <filesystem>
#include <map>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

namespace {

// For the run: where the last dialog was left, in all and per kind.
struct LeftFolders {
    CString last;
    std::map<CString, CString> ofKind;
};

// Built on the first call and then shared by reference, so a write through it is seen by later
// calls.
LeftFolders& Left() {
    static LeftFolders folders;
    return folders;
}

}  // namespace

BOOL AfxPromptFileName(CString& fileName, const CString& title, BOOL open, std::span<CDocTemplate* const> templates) {
    FileDialogRequest request;
    request.open = open != FALSE;
    request.title = title;
    // A null template, or one without a filter name or extension, adds no filter.
    for (const CDocTemplate* t : templates) {
        CString name, ext;
        if (t && t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt) &&
            !name.empty() && !ext.empty()) {
            request.filters.emplace_back(name, "*" + ext);
            // The first usable template sets the default extension, without its dot: ".abc" gives
            // the filter "*.abc" and the default "abc".
            if (request.defaultExtension.empty()) request.defaultExtension = ext[0] == '.' ? ext.substr(1) : ext;
        }
    }
    // Added last and without condition, so the list is not empty and filter 0 exists even when no
    // template qualified.
    request.filters.emplace_back("All Files (*.*)", "*.*");
    request.selectedFilter = 0;
    request.initialName = fileName;
    request.fileMustExist = open != FALSE;
    request.hideReadOnly = true;
    const FileDialogResult result = AfxFileDialog(request);
    if (!result.ok || result.paths.empty()) return FALSE;
    // Reached only on success; after a cancel the caller's fileName keeps its old text.
    fileName = result.paths.front();
    return TRUE;
}

CString AfxActiveDocumentFolder() {
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (!doc || doc->GetPathName().empty()) return {};
    return std::filesystem::path(doc->GetPathName()).parent_path().string();
}

CString AfxFileDialogStartFolder(const FileDialogRequest& request) {
    if (!request.initialFolder.empty()) return request.initialFolder;
    const LeftFolders& left = Left();
    if (!request.kind.empty())
        if (auto it = left.ofKind.find(request.kind); it != left.ofKind.end()) return it->second;
    // A bare or relative name says nothing about a folder, so it falls through to the next rule.
    if (!request.initialName.empty() && request.initialName[0] == '/')
        return std::filesystem::path(request.initialName).parent_path().string();
    if (CString folder = AfxActiveDocumentFolder(); !folder.empty()) return folder;
    return left.last;
}

// result.ok is not looked at: a cancelled dialog that reports a folder is remembered too. With
// neither a folder nor a path the earlier record stays.
void AfxFileDialogLeft(const FileDialogRequest& request, const FileDialogResult& result) {
    CString folder = result.folder;
    if (folder.empty() && !result.paths.empty()) folder = std::filesystem::path(result.paths.front()).parent_path().string();
    if (folder.empty()) return;
    Left().last = folder;
    if (!request.kind.empty()) Left().ofKind[request.kind] = folder;
}
