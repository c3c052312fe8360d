/*
 * Keeps a document's contents, file name, modified flag and views in step while it is created,
 * loaded, saved and closed. Loading and saving run inside Guarded, which turns exceptions into a
 * message and a FALSE answer. A stamp of the file last loaded or saved lets a later save to the
 * same path notice that another program changed it. Changes of title or modified flag are passed
 * through the views to their frames.
 */
#include "platform/framework/Document.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/framework/ClientDC.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/File.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

namespace {

CString FileTitleOf(const CString& path) { return std::filesystem::path(path).filename().string(); }

// Only the text of the path is normalised, so "/a/b/../c" becomes "/a/c" and symbolic links stay
// unresolved. On an error the path is returned as given.
CString FullPath(const CString& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// The file a save replaces: a symbolic link is followed, so the link stays.
CString SaveTarget(const CString& path) {
    struct stat info {};
    // lstat describes the link itself; stat would follow it, and S_ISLNK would never hold.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) return resolved;
    }
    return path;
}

}  // namespace

const CRuntimeClass* CDocument::GetThisClass() { return AbstractClass<CDocument, CCmdTarget>("CDocument"); }

const MessageMap CDocument::messageMap{&CCmdTarget::messageMap,
                                       {
                                           OnCommand(ID_FILE_CLOSE, &CDocument::OnFileClose),
                                           OnCommand(ID_FILE_SAVE, &CDocument::OnFileSave),
                                           OnCommand(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
                                       }};

namespace {

// Runs work; a failure reaches failed as the framework's exception (null
// for one it does not know). Answers whether work ran through.
template <class Failed, class Work>
bool Guarded(Failed failed, Work work) {
    // The failure callback runs after work has unwound, so its local objects, such as an archive
    // or wait cursor, are already destroyed. Exceptions of neither caught type pass on to the
    // caller.
    try {
        WithMemoryException(work);
        return true;
    } catch (const CException& e) {
        failed(&e);
    } catch (const std::exception&) {
        failed(nullptr);
    }
    return false;
}

}  // namespace

CDocument::~CDocument() {
    for (CView* view : m_viewList) view->m_pDocument = nullptr;
}

// Clearing the path makes the next save ask for a name, and the empty stamp turns off the check in
// MayOverwrite. The title is left alone, as the template sets it beforehand.
BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    m_fileStamp = {};
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const CString& path) {
    CFile file;
    auto notOpened = [&](const CException* e) { ReportSaveLoadException(path, e, FALSE, "Failed to open document."); };
    const bool opened = Guarded(notOpened, [&] {
        CFileException error(CFileException::none, 0, path);
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) throw error;
    });
    if (!opened) return FALSE;
    struct stat info {};
    // Taken from the open descriptor before reading, so it describes the very file being loaded
    // even if the path is replaced meanwhile. A change made during the load then shows as a
    // difference at the next save.
    const bool stamped = ::fstat(file.GetDescriptor(), &info) == 0;
    FileStamp stamp;
    DeleteContents();
    // The single document template reads this flag after a failure: still FALSE means the file
    // never opened and the old contents remain, TRUE means they are gone. It must therefore be set
    // only after the opening has succeeded.
    SetModifiedFlag(TRUE);
    auto failed = [&](const CException* e) {
        file.Abort();
        DeleteContents();
        ReportSaveLoadException(path, e, FALSE, "Failed to open document.");
        return FALSE;
    };
    const bool loaded = Guarded(failed, [&] {
        // An empty file skips Serialize and loads as an empty document.
        if (file.GetLength() > 0) {
            CArchive ar(&file, CArchive::load);
            Serialize(ar);
            ar.Close();
        }
        file.Close();
        if (stamped) stamp = StampOf(path, info);
    });
    if (!loaded) return FALSE;
    m_fileStamp = std::move(stamp);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const CString& path) {
    auto report = [&](const CException* e) {
        ReportSaveLoadException(path, e, TRUE, "Failed to save document.");
        return FALSE;
    };

    bool mayOverwrite = true;
    // Saving stops both when the check throws, which is reported, and when the user answers No,
    // which needs no message.
    if (!Guarded(report, [&] { mayOverwrite = MayOverwrite(path); }) || !mayOverwrite) return FALSE;
    struct stat old {};
    bool exists = false;
    CString target;
    FileStamp stamp;  // made before the save, so that nothing can fail after it
    CReplacementFile file;
    const bool created = Guarded(report, [&] {
        // The stamp takes the path as named, not the resolved link target, because MayOverwrite
        // compares it with FullPath of the name it is given.
        stamp.path = FullPath(path);
        target = SaveTarget(path);
        exists = ::stat(target.c_str(), &old) == 0;
        // Directories, devices and files without write permission are refused before the
        // replacement file is created.
        if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
            throw CFileException(CFileException::accessDenied, EACCES, path);
        CFileException error(CFileException::none, 0, path);
        if (!file.Create(target, path, &error)) throw error;
    });
    if (!created) return FALSE;
    auto failed = [&](const CException* e) {
        file.Discard();
        return report(e);
    };
    const bool saved = Guarded(failed, [&] {
        CWaitCursor wait;  // gone again before a failure is reported
        {
            // The inner scope ends the archive before Commit, so everything it buffers has reached
            // the file by then.
            CArchive ar(&file, CArchive::store);
            Serialize(ar);
            ar.Close();
        }
        // An existing file keeps its permission bits and owner. A new one gets the usual default:
        // with a umask of 022, 0666 becomes 0644.
        const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (exists)
            file.Commit(mode, old.st_uid, old.st_gid);
        else
            file.Commit(mode);
    });
    if (!saved) return FALSE;
    struct stat written {};
    // The stamp is read again after the commit, since the replacement may have another inode and
    // time. If that fails, the emptied path makes the next save skip the comparison rather than
    // compare with outdated values.
    if (::stat(target.c_str(), &written) == 0) {
        stamp.device = written.st_dev;
        stamp.inode = written.st_ino;
        stamp.size = written.st_size;
        stamp.modified = written.st_mtim;
        m_fileStamp = std::move(stamp);
    } else {
        m_fileStamp.path.clear();
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

CDocument::FileStamp CDocument::StampOf(const CString& path, const struct stat& info) {
    return FileStamp{FullPath(path), info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

BOOL CDocument::MayOverwrite(const CString& path) {
    // Only the file last loaded or saved is compared; saving under another name passes without a
    // question here.
    if (m_fileStamp.path.empty() || FullPath(path) != m_fileStamp.path) return TRUE;
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return TRUE;  // gone: nothing of theirs to overwrite
    // Replaced by a rename (as careful editors save) shows as another inode.
    const FileStamp& was = m_fileStamp;
    // Each of the five values must match. Nanoseconds are included so that a rewrite of equal size
    // within the same second is still noticed.
    if (now.st_dev == was.device && now.st_ino == was.inode && now.st_size == was.size &&
        now.st_mtim.tv_sec == was.modified.tv_sec && now.st_mtim.tv_nsec == was.modified.tv_nsec)
        return TRUE;
    return AfxMessageBox(path + " was changed by another program. Overwrite it?", MB_YESNO | MB_ICONEXCLAMATION) ==
           IDYES;
}

void CDocument::TakeOverContents(CDocument& loaded) {
    SwapContents(loaded);
    // The stamp travels with the contents, so a later save is checked against the file they came
    // from.
    std::swap(m_fileStamp, loaded.m_fileStamp);
}

void CDocument::OnCloseDocument() {
    // Closing the document closes its frames (and so its views).
    std::vector<CView*> views = m_viewList;
    // The loop walks a copy because a view may leave m_viewList while its frame is destroyed,
    // which would invalidate the iteration.
    for (CView* view : views)
        if (CWnd* frame = view->GetParent(); frame && frame->IsWindow()) frame->DestroyWindow();
    DeleteContents();
    SetModifiedFlag(FALSE);
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    CString name = m_strTitle.empty() ? CString("Untitled") : m_strTitle;
    CString prompt = "Save changes to " + name + "?";
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    // Yes answers whether the save succeeded, so a cancelled file prompt or a failed save stops
    // the caller just as Cancel does. No lets it go on with the changes unsaved.
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::DoFileSave() {
    if (m_strPathName.empty()) return DoSave({});
    struct stat info {};
    // A file that no longer exists fails stat and is simply saved again under its old name.
    if (::stat(m_strPathName.c_str(), &info) == 0 && ::access(m_strPathName.c_str(), W_OK) != 0)
        return DoSave({});  // a file we may not write: ask for another name
    return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(const CString& path, BOOL replace) {
    CString newName = path;
    // A library with a file starts on that file, in its own folder.
    if (newName.empty()) {
        newName = m_strPathName.empty() ? m_strTitle : m_strPathName;
        CDocTemplate* const templates[] = {m_pDocTemplate};
        // Without a template the span has length 0, so the null array element is not offered to
        // the prompt.
        if (!AfxPromptFileName(newName, "Save As", FALSE, std::span(templates, m_pDocTemplate ? 1 : 0)))
            return FALSE;
    }
    if (!OnSaveDocument(newName)) return FALSE;
    // The document takes the new name only after a successful save; with replace FALSE it keeps
    // its old one.
    if (replace) SetPathName(newName);
    return TRUE;
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave({}); }
void CDocument::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument();
}

void CDocument::SetPathName(const CString& path, BOOL addToMRU) {
    m_strPathName = FullPath(path);
    SetTitle(FileTitleOf(m_strPathName));
    // The template passes FALSE when it shows the window before loading, so a file that then fails
    // to load is not listed as recent.
    if (addToMRU)
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

void CDocument::SetTitle(const CString& title) {
    m_strTitle = title;
    UpdateFrameTitles();
}

void CDocument::SetModifiedFlag(BOOL modified) {
    // Any nonzero value counts as modified. An unchanged state returns early and spares the frames
    // a title update.
    if (m_bModified == (modified != FALSE)) return;
    m_bModified = modified != FALSE;
    UpdateFrameTitles();
}

void CDocument::UpdateFrameTitles() {
    for (CView* view : m_viewList)
        if (CWnd* frame = view->GetParent()) frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::AddView(CView* view) {
    if (!view) return;
    // A view already in the list is not added twice, so UpdateAllViews calls it once.
    for (CView* v : m_viewList)
        if (v == view) return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    std::erase(m_viewList, view);
    // The back pointer is cleared only if it still points here; a view since attached to another
    // document keeps that one.
    if (view && view->m_pDocument == this) view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    std::vector<CView*> views = m_viewList;  // a view may leave while it updates
    // The sender is skipped, as it made the change; a null sender updates all views.
    for (CView* view : views)
        if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    // The document's own handlers come before the template's.
    if (CCmdTarget::OnCmdMsg(id, code, ui)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, ui);
}

void CDocument::ReportSaveLoadException(const CString& path, const CException* e, BOOL saving,
                                        const CString& defaultText) {
    CString text = defaultText;
    if (auto* fileError = dynamic_cast<const CFileException*>(e)) {
        // The exception is const, so a copy receives the missing file name before the message is
        // built.
        CFileException named = *fileError;
        if (named.m_strFileName.empty()) named.m_strFileName = path;
        text = named.GetErrorMessage();
    } else if (auto* archiveError = dynamic_cast<const CArchiveException*>(e)) {
        // Archive errors other than format errors, and a null exception, keep the caller's default
        // text.
        if (archiveError->IsFormatError()) text = AfxErrorText(*archiveError);
    } else if (dynamic_cast<const CMemoryException*>(e)) {
        text = e->GetErrorMessage();
    }
    (void)saving;
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}
