// A small program on the real Qt backend (offscreen): one template with a
// test document, frame and scrolling view, its own resources and prompts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/ClientDC.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/ScrollView.h"
#include "platform/framework/WinApp.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtWindows.h"
#include "tests/support/private_runtime.h"
#include "tests/support/recorded_prompts.h"

namespace zebtest {

// Ties the template to its menu, accelerators and document string, which are stored under this one
// number.
constexpr UINT IDR_TEST = 128;
// These four have one handler apiece, in the class the name gives, so the log tells which object a
// command reached.
constexpr UINT ID_BY_VIEW = 32800, ID_BY_DOC = 32801, ID_BY_FRAME = 32802, ID_BY_APP = 32803;
// These test routing order. The first is handled by view, document, frame and application, the
// second by document and application only, and the third has no map entry in these classes.
constexpr UINT ID_EVERYWHERE = 32804, ID_DOC_AND_APP = 32805, ID_NOBODY = 32806;

// Handlers append here and tests compare the order of the lines. A static inside an inline
// function gives one vector for the whole program, even when several test files include this
// header; SetUp empties it.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A document whose whole content is one string, enough to follow loading, saving and clearing.
class TestDoc : public CDocument {
public:
    static const CRuntimeClass* GetThisClass() { return DynamicClass<TestDoc, CDocument>("TestDoc"); }
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    // The text is stored raw, without a length, so loading takes what the archive holds, up to 64
    // bytes. Only loading is logged.
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) {
            char buffer[64];
            UINT n = ar.Read(buffer, sizeof buffer);
            text.assign(buffer, n);
            Log().push_back("load " + text);
        } else {
            ar.WriteString(text.c_str());
        }
    }
    // A single document template reuses its document object, so the old text must go before the
    // next document starts.
    void DeleteContents() override { text.clear(); }
    void OnByDoc() { Log().push_back("doc"); }
    void OnEverywhere() { Log().push_back("doc everywhere"); }
    std::string text;
};
// Commands not listed here fall through to the base class map. ID_DOC_AND_APP shares a handler
// with ID_EVERYWHERE, so both log "doc everywhere".
inline const MessageMap TestDoc::messageMap{&CDocument::messageMap,
                                            {OnCommand(ID_BY_DOC, &TestDoc::OnByDoc),
                                             OnCommand(ID_EVERYWHERE, &TestDoc::OnEverywhere),
                                             OnCommand(ID_DOC_AND_APP, &TestDoc::OnEverywhere)}};

// Records what the framework asks of a view: counters for drawing and initial updates, log lines
// for commands and input.
class TestView : public CScrollView {
public:
    static const CRuntimeClass* GetThisClass() { return DynamicClass<TestView, CScrollView>("TestView"); }
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    void OnDraw(gdi::CDC* dc) override {
        // Keeps the area the latest paint was limited to, so a test can tell a partial repaint
        // from a full one.
        dc->GetClipBox(&lastClip);
        // Right and bottom are exclusive: the red square covers pixels 10 to 19 both ways.
        RECT square{10, 10, 20, 20};
        dc->FillSolidRect(&square, gdi::RGB(255, 0, 0));
        ++draws;
    }
    void OnInitialUpdate() override {
        ++initialUpdates;
        // The scroll view needs its mapping mode and sizes before the base class update lays it
        // out. A zero size leaves nothing to scroll.
        SetScrollSizes(MM_TEXT, SIZE{0, 0});
        CScrollView::OnInitialUpdate();
    }
    void OnByView() { Log().push_back("view"); }
    void OnEverywhere() { Log().push_back("view everywhere"); }
    void OnEditCut() { Log().push_back("cut"); }
    // Runs when the framework refreshes the command's state. Cut stays disabled until a test sets
    // cutEnabled.
    void OnUpdateEditCut(CCmdUI* ui) { ui->Enable(cutEnabled); }
    void OnKeyDown(UINT key, UINT, UINT) { Log().push_back("key " + std::to_string(key)); }
    void OnLButtonDown(UINT, POINT p) { Log().push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y)); }

    bool cutEnabled = false;
    bool viewHandlesEverywhere = true;
    int draws = 0;
    int initialUpdates = 0;
    RECT lastClip{};
};
inline const MessageMap TestView::messageMap{&CScrollView::messageMap,
                                             {OnCommand(ID_BY_VIEW, &TestView::OnByView),
                                              OnCommand(ID_EVERYWHERE, &TestView::OnEverywhere),
                                              OnCommand(ID_EDIT_CUT, &TestView::OnEditCut),
                                              OnUpdateCommand(ID_EDIT_CUT, &TestView::OnUpdateEditCut),
                                              OnWmKeyDown(&TestView::OnKeyDown),
                                              OnWmLButtonDown(&TestView::OnLButtonDown)}};

class TestFrame : public CFrameWnd {
public:
    static const CRuntimeClass* GetThisClass() { return DynamicClass<TestFrame, CFrameWnd>("TestFrame"); }
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    // Returning -1 from the create handler makes window creation fail. The base class goes first,
    // and the status bar then takes the frame as its parent.
    int OnCreate(CREATESTRUCT* cs) {
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        // The separator stands for the message pane; the other three are the key indicators. The 4
        // passed below must match the length of this array.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4)) return -1;
        return 0;
    }
    void OnByFrame() { Log().push_back("frame"); }
    void OnEverywhere() { Log().push_back("frame everywhere"); }
    CStatusBar m_wndStatusBar;
};
inline const MessageMap TestFrame::messageMap{&CFrameWnd::messageMap,
                                              {OnWmCreate(&TestFrame::OnCreate),
                                               OnCommand(ID_BY_FRAME, &TestFrame::OnByFrame),
                                               OnCommand(ID_EVERYWHERE, &TestFrame::OnEverywhere)}};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("ZEBkit") {}
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    void OnByApp() { Log().push_back("app"); }
    void OnEverywhere() { Log().push_back("app everywhere"); }
};
// New and Open are bound to the base class handlers here; the application answers them only
// because of these two entries.
inline const MessageMap TestApp::messageMap{&CWinApp::messageMap,
                                            {OnCommand(ID_BY_APP, &TestApp::OnByApp),
                                             OnCommand(ID_EVERYWHERE, &TestApp::OnEverywhere),
                                             OnCommand(ID_DOC_AND_APP, &TestApp::OnEverywhere),
                                             OnCommand(ID_FILE_NEW, &CWinApp::OnFileNew),
                                             OnCommand(ID_FILE_OPEN, &CWinApp::OnFileOpen)}};

// Stands in for a compiled resource file. Menu, accelerators and document string share IDR_TEST,
// while other strings are found by their command or pane ID.
inline ResourceSet MakeResources() {
    ResourceSet r;
    r.menus[IDR_TEST] = MenuResource{{
        Popup("&File", {Item("&New\tCtrl+N", ID_FILE_NEW), Item("&Save\tCtrl+S", ID_FILE_SAVE), Separator(),
                        Item("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED), Item("E&xit", ID_APP_EXIT)}),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", ID_EDIT_UNDO), Item("Cu&t\tCtrl+X", ID_EDIT_CUT)}),
        Popup("&View", {Item("&Status Bar", ID_VIEW_STATUS_BAR)}),
    }};
    // Ctrl+N is deliberately tied to the view's command although the menu prints it beside New. A
    // "view" line in the log therefore proves that the key went through this table and not through
    // the menu text.
    r.accelerators[IDR_TEST] = {{'X', FVIRTKEY | FCONTROL, ID_EDIT_CUT},
                                {'Z', FVIRTKEY | FCONTROL, ID_EDIT_UNDO},
                                {'N', FVIRTKEY | FCONTROL, ID_BY_VIEW}};
    // Seven fields separated by newlines and read by position: window title, document name, name
    // for New, filter text, extension, registered type and its description. Losing one newline
    // would shift the fields after it.
    r.strings[IDR_TEST] = "ZEBedit \n\nZEBkit\nZEBkit Files (*.zeb)\n.zeb\nZEBkit.Document\nZEBkit Document";
    r.strings[AFX_IDS_APP_TITLE] = "ZEBkit";
    r.strings[AFX_IDS_IDLEMESSAGE] = "Ready";
    // The part before the newline is the status bar message, the part after it the tooltip.
    r.strings[ID_FILE_NEW] = "Create a new document\nNew";
    r.strings[ID_EDIT_CUT] = "Cut the selection and put it on the Clipboard\nCut";
    r.strings[ID_INDICATOR_CAPS] = "CAP";
    r.strings[ID_INDICATOR_NUM] = "NUM";
    r.strings[ID_INDICATOR_SCRL] = "SCRL";
    return r;
}

// Sets up the program anew for each test. SetUp only registers the template; document, frame and
// view exist once a test opens a document, usually through StartNew.
class FrameworkGui : public ::testing::Test, protected RecordedPrompts {
protected:
    void SetUp() override {
        backend = &EnsureQtBackend();
        previousResources = AfxGetResources();
        // Installs a pointer to this fixture's own set, before the application and template are
        // made. TearDown must put the earlier pointer back, because the set dies with the fixture.
        AfxSetResources(&resources);
        Log().clear();
        app = std::make_unique<TestApp>();
        app->AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_TEST, TestDoc::GetThisClass(),
                                                                 TestFrame::GetThisClass(), TestView::GetThisClass()));
    }
    void TearDown() override {
        // The application goes first, then events it left pending are processed while the test
        // resources are still installed.
        app.reset();
        backend->ProcessPendingEvents();
        AfxSetResources(previousResources);
    }
    CSingleDocTemplate* Template() const {
        // Relies on SetUp having registered exactly one template of this type; the cast is
        // unchecked.
        return static_cast<CSingleDocTemplate*>(app->GetDocTemplates().front().get());
    }
    TestFrame* Frame() const { return static_cast<TestFrame*>(Template()->GetFrame()); }
    // Goes through the frame without a null check, so it may be called only after a document has
    // been opened. The widget accessors below have the same precondition.
    TestView* View() const { return static_cast<TestView*>(Frame()->GetActiveView()); }
    TestDoc* Doc() const { return static_cast<TestDoc*>(Template()->GetOnlyDocument()); }
    QMainWindow* FrameWidget() const { return static_cast<QMainWindow*>(WidgetOf(Frame()->GetImpl())); }
    QWidget* ViewWidget() const { return WidgetOf(View()->GetImpl()); }
    // Starts the first library: document, frame and view.
    void StartNew() {
        // An empty path asks for a new document instead of loading a file. A failed assertion
        // leaves only this function, not the calling test.
        ASSERT_NE(Template()->OpenDocumentFile(CString()), nullptr);
        ASSERT_NE(Frame(), nullptr);
        // A fixed size makes layout repeatable, and processing events lets the resize take effect
        // before the test looks at the windows.
        FrameWidget()->resize(400, 300);
        backend->ProcessPendingEvents();
    }

    QtBackend* backend = nullptr;
    // Built afresh with each fixture, so a test can change its menus or strings without affecting
    // the next one.
    ResourceSet resources = MakeResources();
    const ResourceSet* previousResources = nullptr;
    std::unique_ptr<TestApp> app;
};

}  // namespace zebtest
