#include "platform/framework/DocTemplate.h"

#include "platform/framework/ClientDC.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

CDocTemplate::CDocTemplate(UINT idResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
    AfxLoadString(idResource, m_strDocStrings);
}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
    CString strings = m_strDocStrings.empty() ? AfxLoadString(m_nIDResource) : m_strDocStrings;
    return AfxExtractSubString(out, strings, int(index)) ? TRUE : FALSE;
}

void CDocTemplate::SetDefaultTitle(CDocument* doc) {
    CString title;
    if (!GetDocString(title, docName) || title.empty()) title = "Untitled";
    doc->SetTitle(title);
}

BOOL CDocTemplate::SaveAllModified() {
    CDocument* doc = GetOnlyDocument();
    return !doc || doc->SaveModified();
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    if (CDocument* doc = GetOnlyDocument()) doc->OnCloseDocument();
}

std::unique_ptr<CDocument> CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass) return nullptr;
    std::unique_ptr<CObject> object = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(object.get());
    if (!doc) return nullptr;
    object.release();
    doc->m_pDocTemplate = this;
    return std::unique_ptr<CDocument>(doc);
}

std::unique_ptr<CFrameWnd> CDocTemplate::CreateNewFrame(CDocument* doc) {
    if (!m_pFrameClass) return nullptr;
    std::unique_ptr<CObject> object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object.get());
    if (!frame) return nullptr;
    object.release();
    std::unique_ptr<CFrameWnd> owned(frame);
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    if (!owned->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return owned;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
    frame->InitialUpdateFrame(doc, makeVisible);
}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (CWinApp* app = AfxGetApp(); app && m_pFrame && app->m_pMainWnd == m_pFrame.get()) app->m_pMainWnd = nullptr;
    m_pFrame.reset();
    m_pOnlyDoc.reset();
}

void CSingleDocTemplate::CloseAllDocuments(BOOL endSession) { CDocTemplate::CloseAllDocuments(endSession); }

CDocument* CSingleDocTemplate::OpenDocumentFile(const CString& path, BOOL makeVisible) {
    bool created = false;
    m_bStoppedAtSaveQuery = false;
    if (m_pOnlyDoc) {
        if (!m_pOnlyDoc->SaveModified()) {
            m_bStoppedAtSaveQuery = true;
            return nullptr;  // the library stays as it was
        }
    } else {
        m_pOnlyDoc = CreateNewDocument();
        created = true;
        if (!m_pOnlyDoc) {
            AfxMessageBox("Failed to create empty document.", MB_ICONEXCLAMATION);
            return nullptr;
        }
    }
    CDocument* doc = m_pOnlyDoc.get();

    auto dropCreated = [&] {
        if (m_pFrame && m_pFrame->IsWindow()) m_pFrame->DestroyWindow();
        m_pFrame.reset();
        m_pOnlyDoc.reset();
    };
    if (!m_pFrame) {
        m_pFrame = CreateNewFrame(doc);
        if (!m_pFrame) {
            AfxMessageBox("Failed to create empty document.", MB_ICONEXCLAMATION);
            if (created) m_pOnlyDoc.reset();
            return nullptr;
        }
        created = true;
    }
    CFrameWnd* frame = m_pFrame.get();

    if (path.empty()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (created) dropCreated();
            return nullptr;
        }
    } else {
        CWaitCursor wait;
        const BOOL wasModified = doc->IsModified();
        doc->SetModifiedFlag(FALSE);
        if (!doc->OnOpenDocument(path)) {
            if (created) {
                dropCreated();
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified);  // the file never opened: nothing changed
            } else {
                // The old library is gone: a new untitled one takes its place, shown as such.
                SetDefaultTitle(doc);
                doc->OnNewDocument();
                InitialUpdateFrame(frame, doc, makeVisible);
            }
            return nullptr;
        }
        doc->SetPathName(path);
    }
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
