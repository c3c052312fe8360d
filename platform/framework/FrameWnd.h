// The frame window: menu bar, accelerators, status bar, the view as its
// one pane, and the caption "title - window title".
//
//   class CMainFrame : public CFrameWnd {
//   public:
//       static const CRuntimeClass* GetThisClass();  // DynamicClass<CMainFrame, CFrameWnd>("CMainFrame")
//       const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
//       static const MessageMap messageMap;  // {&CFrameWnd::messageMap, {OnWmCreate(&CMainFrame::OnCreate)}}
//       const MessageMap* GetMessageMap() const override { return &messageMap; }
//       int OnCreate(CREATESTRUCT* cs);     // CFrameWnd::OnCreate first, then the status bar
//       CStatusBar m_wndStatusBar;
//   };
//
// The template makes the frame with LoadFrame(idResource): menu, accelerator
// table, icon and the caption's window title (field 0 of the document string)
// all come from that one resource number. Commands from the menu and from
// accelerators are offered to the active view (then its document and the
// template), the frame, and the application; before one runs, its enabling
// is asked along the same route and a disabled command is dropped.
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/Menu.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StatusBar.h"
#include "platform/framework/Wnd.h"

class CView;
class CDocument;

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    virtual BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL DestroyWindow() override;
    WindowKind GetWindowKind() const override { return WindowKind::Frame; }

    // WM_CREATE of the base: creates the view from the context and shows
    // the idle text in the status bar.
    int OnCreate(CREATESTRUCT* cs);
    virtual BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context);
    CView* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    // Gives the views their initial update and shows the frame the first time.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // Caption: the document's title (with "*" while it is modified), " - ", then m_strTitle.
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void RecalcLayout();

    // Routing: active view (and its document, template), this frame, the application.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    BOOL OnWmCommand(WPARAM wParam, LPARAM lParam) override;

    // For the backend.
    // A menu item was chosen: runs the command unless its enabling says no.
    BOOL OnMenuCommand(UINT id);
    // A popup opens: each item takes the state its route gives it.
    void OnInitMenuPopup(CMenu* popup);
    // A menu item is highlighted (id 0 for popups and separators): its prompt in pane 0.
    void OnMenuSelect(UINT id, UINT flags);
    void OnMenuClosed();
    // A key press: runs the command of a matching accelerator (when enabled);
    // TRUE when the key was an accelerator, run or dropped.
    BOOL TranslateAccelerator(UINT vk, BYTE modifiers);
    // The command of the accelerator for the key, or 0; nothing is run.
    UINT FindAccelerator(UINT vk, BYTE modifiers) const;
    // Called every 250 ms from the backend's idle timer (through
    // CWinApp::OnIdle), busy or not: status-bar indicators are refreshed (and
    // what a derived frame shows beside them).
    virtual void OnIdle();
    // Asks the enabling handlers along the route.
    BOOL IsCommandEnabled(UINT id);

    void SetMessageText(const CString& text);
    void SetMessageText(UINT id);  // the prompt of string id: the text before its first "\n"
    CMenu* GetMenu() const { return m_menu.get(); }
    CControlBar* GetControlBar(UINT id) const;
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    void AddControlBar(CControlBar* bar);  // control bars register themselves
    void RemoveControlBar(CControlBar* bar);

    // Base handlers.
    BOOL OnBarCheck(UINT id);
    void OnUpdateControlBarMenu(CCmdUI* ui);
    void OnUpdateKeyIndicator(CCmdUI* ui);
    void OnClose();
    void OnDropFiles(HDROP drop);

    CString m_strTitle;  // the window title, field 0 of the document string
    UINT m_nIDHelp = 0;  // the resource number the frame was loaded with

protected:
    std::vector<std::unique_ptr<CView>> m_views;
    CView* m_pViewActive = nullptr;
    std::unique_ptr<CMenu> m_menu;
    AcceleratorTable m_accelerators;
    std::vector<CControlBar*> m_controlBars;
    bool m_inDestroy = false;
};

// The key name of an accelerator entry as menus show it: "Ctrl+N", "Alt+Backspace", "Shift+F6".
CString AcceleratorKeyName(const AcceleratorEntry& entry);
