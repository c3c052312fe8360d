// Document templates: tie a document class, a frame class and a view class
// to one resource identifier (menu, accelerators, icon and document string).
//
//   AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME,
//       CZEBkitDoc::GetThisClass(), CMainFrame::GetThisClass(), CZEBkitView::GetThisClass()));
//
// The document string (string nIDResource) has seven fields joined by "\n":
// window title, document name, new-file name, filter name, filter extension,
// file-type identifier, file-type name.
#pragma once

#include <memory>

#include "platform/framework/CmdTarget.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(UINT idResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    virtual BOOL GetDocString(CString& out, DocStringIndex index) const;
    // Opens the file, or with an empty path starts a new untitled document.
    // Answers the document, or null on failure (reported to the user).
    virtual CDocument* OpenDocumentFile(const CString& path, BOOL makeVisible = TRUE) = 0;
    virtual CDocument* GetOnlyDocument() const = 0;
    virtual void SetDefaultTitle(CDocument* doc);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);

    virtual std::unique_ptr<CDocument> CreateNewDocument();
    virtual std::unique_ptr<CFrameWnd> CreateNewFrame(CDocument* doc);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;  // loaded from string m_nIDResource
    // The last OpenDocumentFile stopped at the save query (Cancel, or a save
    // that failed) before the file was tried.
    bool m_bStoppedAtSaveQuery = false;
};

// One document, one frame and one view, created the first time and reused
// for every later New and Open. Open loads the file into a second document
// beside the open one, which takes the contents over once they have loaded
// whole (where its class can; else the file is loaded into it directly).
class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(const CString& path, BOOL makeVisible = TRUE) override;
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }
    void CloseAllDocuments(BOOL endSession) override;

private:
    CDocument* CreateFirst(const CString& path, BOOL makeVisible);

    std::unique_ptr<CDocument> m_pOnlyDoc;  // declared first: outlives the frame and its view
    std::unique_ptr<CFrameWnd> m_pFrame;
};
