#include "platform/framework/DocTemplate.h"

#include <optional>

#include "platform/framework/Backend.h"
#include "platform/framework/ClientDC.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Progress.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "platform/graphics/Gdi.h"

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

namespace {

// A load realises the file's palette into the display's one colour table,
// which the open library's entries index too; a load that fails gives the
// table back as it was, so the library stays as it looked.
class ColourTableKeeper {
public:
    ColourTableKeeper() {
        m_dc = gdi::GetDC(nullptr);
        if (m_dc) gdi::GetSystemPaletteEntries(m_dc, 0, 256, m_saved.palPalEntry);
        m_saved.palNumEntries = 256;
    }
    ~ColourTableKeeper() {
        if (!m_dc) return;
        if (m_restore)
            if (gdi::HPALETTE table = gdi::CreatePalette(&m_saved)) {
                gdi::HPALETTE previous = gdi::SelectPalette(m_dc, table, FALSE);
                gdi::RealizePalette(m_dc);
                gdi::SelectPalette(m_dc, previous, FALSE);
                gdi::DeleteObject(table);
            }
        gdi::ReleaseDC(nullptr, m_dc);
    }
    ColourTableKeeper(const ColourTableKeeper&) = delete;
    ColourTableKeeper& operator=(const ColourTableKeeper&) = delete;
    void Keep() { m_restore = false; }

private:
    gdi::HDC m_dc{};
    gdi::LOGPALETTE m_saved;
    bool m_restore = true;
};

}  // namespace

CDocument* CSingleDocTemplate::OpenDocumentFile(const CString& path, BOOL makeVisible) {
    m_bStoppedAtSaveQuery = false;
    if (m_pOnlyDoc && !m_pOnlyDoc->SaveModified()) {
        m_bStoppedAtSaveQuery = true;
        return nullptr;  // the library stays as it was
    }
    // Whatever goes wrong with the file is said together with its name.
    CMessageSubject subject(path);
    if (!m_pFrame) return CreateFirst(path, makeVisible);
    CDocument* doc = m_pOnlyDoc.get();
    CFrameWnd* frame = m_pFrame.get();
    if (path.empty()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) return nullptr;
    } else if (!doc->CanSwapContents()) {
        // Loaded into the document itself: a file that fails leaves it empty.
        CWaitCursor wait;
        const BOOL wasModified = doc->IsModified();
        doc->SetModifiedFlag(FALSE);
        if (!doc->OnOpenDocument(path)) {
            if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified);  // the file never opened: nothing changed
            } else {
                SetDefaultTitle(doc);  // the old contents are gone: a new untitled library, shown as such
                doc->OnNewDocument();
                InitialUpdateFrame(frame, doc, makeVisible);
            }
            return nullptr;
        }
        doc->SetPathName(path);
    } else {
        // Loaded beside the open library, which takes the contents over only
        // once the whole file has loaded: a file that fails leaves it as it was.
        std::unique_ptr<CDocument> loaded = CreateNewDocument();
        if (!loaded) {
            AfxMessageBox("Failed to create empty document.", MB_ICONEXCLAMATION);
            return nullptr;
        }
        {
            CWaitCursor wait;
            ColourTableKeeper table;
            if (!loaded->OnOpenDocument(path)) return nullptr;
            table.Keep();
        }
        doc->TakeOverContents(*loaded);
        loaded->DeleteContents();  // the old library
        doc->SetModifiedFlag(FALSE);
        doc->SetPathName(path);
    }
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// The first library of the run: the document, then the frame with its view,
// then the new or opened contents; nothing of them stays when one fails.
CDocument* CSingleDocTemplate::CreateFirst(const CString& path, BOOL makeVisible) {
    if (!m_pOnlyDoc) m_pOnlyDoc = CreateNewDocument();
    if (m_pOnlyDoc) m_pFrame = CreateNewFrame(m_pOnlyDoc.get());
    if (!m_pFrame) {
        m_pOnlyDoc.reset();
        AfxMessageBox("Failed to create empty document.", MB_ICONEXCLAMATION);
        return nullptr;
    }
    CDocument* doc = m_pOnlyDoc.get();
    CFrameWnd* frame = m_pFrame.get();
    BOOL ok = FALSE;
    CWinApp* app = AfxGetApp();
    if (path.empty()) {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    } else {
        // The window shows, empty, before the load: a large library's window
        // paints at once, and its load shows progress in it.
        std::optional<CProgress::Busy> busy;  // from that first paint to the end of the load
        if (makeVisible && app && !app->m_pMainWnd && app->m_nCmdShow != SW_HIDE) {
            busy.emplace();
            app->m_pMainWnd = frame;
            doc->SetPathName(path, FALSE);
            InitialUpdateFrame(frame, doc, makeVisible);
            frame->UpdateWindow();
            if (Backend* backend = AfxGetBackend()) backend->ProcessPaintEvents();
        }
        CWaitCursor wait;
        ok = doc->OnOpenDocument(path);
    }
    if (!ok) {
        if (app && app->m_pMainWnd == frame) app->m_pMainWnd = nullptr;
        if (frame->IsWindow()) frame->DestroyWindow();
        m_pFrame.reset();
        m_pOnlyDoc.reset();
        return nullptr;
    }
    if (!path.empty()) doc->SetPathName(path);
    if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
