// The document base: modified flag, path name and title, attached views, and
// the new, open, save and close sequences around Serialize.
#pragma once

#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/CmdTarget.h"

class CView;
class CDocTemplate;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // The contents.
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar) { (void)ar; }

    // Sequences. Failures are reported through AfxMessageBox with the
    // exclamation icon, with the exception's own text, or "Failed to open
    // document." / "Failed to save document." / "Unexpected file format.".
    //
    // New: DeleteContents, modified flag cleared.
    virtual BOOL OnNewDocument();
    // Open: the file opened for reading (others may read); when it cannot be
    // opened the library stays as it was. Otherwise DeleteContents, modified
    // flag set, Serialize unless the file is empty, modified flag cleared.
    // A failed load empties the document again (DeleteContents) and answers
    // FALSE; the caller then starts a new untitled document.
    virtual BOOL OnOpenDocument(const CString& path);
    // Save: Serialize into a temporary file in the same folder, flushed to
    // disk, renamed over the target only when everything succeeded (the new
    // file keeps the old one's permissions). A target that exists but may not
    // be written is refused ("Access to %1 was denied."). On failure the old
    // file, the contents and the modified flag stay as they were.
    virtual BOOL OnSaveDocument(const CString& path);
    virtual void OnCloseDocument();
    // The save query "Save changes to %1?" (Yes, No, Cancel) for a modified
    // document; FALSE when the user cancels or the save fails.
    virtual BOOL SaveModified();
    // Saves under path; with an empty path (or replace) asks for a name with
    // the Save As dialog first. Sets the path name and title on success.
    virtual BOOL DoSave(const CString& path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();

    // Command handlers of the base (ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE).
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();

    BOOL IsModified() const { return m_bModified ? TRUE : FALSE; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified != FALSE; }
    const CString& GetPathName() const { return m_strPathName; }
    // Sets the full path and the title (the file's name); adds the path to
    // the recent-file list when asked and an application is there.
    virtual void SetPathName(const CString& path, BOOL addToMRU = TRUE);
    void ClearPathName() { m_strPathName.clear(); }
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);

    // Views. UpdateAllViews calls OnUpdate of every view but the sender.
    void AddView(CView* view);
    void RemoveView(CView* view);
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    const std::vector<CView*>& GetViews() const { return m_viewList; }

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    // Routes to this document's maps, then to its template.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;

protected:
    // Reports a failed load or save: the exception's text for file errors,
    // "Unexpected file format." for archive format errors, else the default.
    void ReportSaveLoadException(const CString& path, const CException* e, BOOL saving,
                                 const CString& defaultText);

private:
    bool m_bModified = false;
};
