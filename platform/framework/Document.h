// The document base: modified flag, path name and title, attached views, and
// the new, open, save and close sequences around Serialize.
#pragma once

#include <sys/stat.h>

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

    // Whether SwapContents works for this class.
    virtual bool CanSwapContents() const { return false; }
    // Exchanges the contents (not the path, title or flag) with other, a
    // document of the same class.
    virtual void SwapContents(CDocument& other) { (void)other; }
    // Takes over what loaded, a document of the same class, has just read
    // from its file; loaded gets this document's old contents.
    void TakeOverContents(CDocument& loaded);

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
    // file, the contents and the modified flag stay as they were. Saving over
    // the file this document was loaded from or last saved to, after another
    // program has changed it, asks "%1 was changed by another program.
    // Overwrite it?" first; No saves nothing.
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
    // The frames' captions follow the flag: the title gets its "*" while modified.
    virtual void SetModifiedFlag(BOOL modified = TRUE);
    const CString& GetPathName() const { return m_strPathName; }
    // Sets the full path and the title (the file's name); adds the path to
    // the recent-file list when asked and an application is there.
    virtual void SetPathName(const CString& path, BOOL addToMRU = TRUE);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);
    // The title as the caption shows it: with "*" after it while modified.
    CString GetCaptionTitle() const { return m_bModified ? m_strTitle + "*" : m_strTitle; }

    // Views. UpdateAllViews calls OnUpdate of every view but the sender.
    void AddView(CView* view);
    void RemoveView(CView* view);
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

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
    // The file as this document last read or wrote it, to tell whether
    // another program has changed it since.
    struct FileStamp {
        CString path;  // empty: no file
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    static FileStamp StampOf(const CString& path, const struct stat& info);
    // FALSE when the user keeps another program's change to path.
    BOOL MayOverwrite(const CString& path);
    void UpdateFrameTitles();

    FileStamp m_fileStamp;
    bool m_bModified = false;
};
