/*
 * Builds a frame window from one resource number and routes its commands. LoadFrame loads title,
 * menu and accelerators, then creates the window, and OnCreate makes the view from the creation
 * context. Menu choices and accelerator keys meet in OnWmCommand, which asks IsCommandEnabled
 * first and then sends the command through OnCmdMsg. An opening popup and the idle tick ask for
 * item states with the frame as the target. The frame owns its views through m_views, while
 * m_pViewActive and m_controlBars hold plain pointers that must be dropped before their objects
 * go.
 */
#include "platform/framework/FrameWnd.h"

#include "platform/framework/Backend.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"

const CRuntimeClass* CFrameWnd::GetThisClass() { return DynamicClass<CFrameWnd, CWnd>("CFrameWnd"); }

// The link to CWnd::messageMap lets messages without an entry here reach the base handlers. The
// status bar command is a range of one id because OnBarCheck takes the id as its argument.
const MessageMap CFrameWnd::messageMap{
    &CWnd::messageMap,
    {
        OnWmCreate(&CFrameWnd::OnCreate),
        OnWmClose(&CFrameWnd::OnClose),
        OnWmDropFiles(&CFrameWnd::OnDropFiles),
        OnCommandRange(ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck),
        OnUpdateCommand(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu),
        OnUpdateCommandRange(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, &CFrameWnd::OnUpdateKeyIndicator),
    }};

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    // A frame can be deleted without passing through DestroyWindow, and the application must not
    // keep a pointer to it.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    // Cleared before the views are deleted, so that nothing running in their destructors finds a
    // half-destroyed active view through the frame.
    m_pViewActive = nullptr;
    m_views.clear();  // children before the frame's own window
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return CWnd::PreCreateWindow(cs);
}

// Menu and accelerators are optional: when the resource number has none, the frame is still
// created. The context travels in lpCreateParams and comes out again in OnCreate.
BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
    m_nIDHelp = idResource;
    AfxExtractSubString(m_strTitle, AfxLoadString(idResource), 0);
    if (const MenuResource* menu = AfxFindMenu(idResource)) m_menu = std::make_unique<CMenu>(*menu);
    if (const AcceleratorTable* table = AfxFindAccelerators(idResource)) m_accelerators = *table;

    CREATESTRUCT cs;
    cs.style = style;
    cs.lpszName = m_strTitle;
    cs.parent = parent;
    cs.lpCreateParams = context;
    if (!CreateEx(cs)) return FALSE;
    // The native window exists only after CreateEx, so the menu bar and icon are handed over here
    // and not where they are loaded.
    if (m_pImpl) {
        m_pImpl->SetMenuBar(m_menu.get());
        m_pImpl->SetIcon(AfxFindIcon(idResource));
    }
    SetMessageText(AFX_IDS_IDLEMESSAGE);
    // Refreshes the bars once now, so that the indicators do not wait for the first idle tick.
    OnIdle();
    return TRUE;
}

// By the WM_CREATE convention, -1 makes the creation fail and 0 lets it go on. A view that cannot
// be made therefore fails the whole frame.
int CFrameWnd::OnCreate(CREATESTRUCT* cs) {
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (!OnCreateClient(cs, context)) return -1;
    return 0;
}

// A frame without a context or view class is valid and simply starts without a view. A derived
// frame can override this to fill its client area in another way.
BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
    if (context && context->m_pNewViewClass) return CreateView(context) != nullptr;
    return TRUE;
}

// Makes a view from its runtime class, creates its window as a child of the frame and takes
// ownership. Null when the class cannot be instantiated, is not a CView, or its window fails to be
// created.
CView* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    if (!context || !context->m_pNewViewClass) return nullptr;
    std::unique_ptr<CObject> object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object.get());
    if (!view) return nullptr;
    // Ownership moves from the CObject pointer to a CView pointer. The release must follow at
    // once, or the object would be deleted twice.
    std::unique_ptr<CView> owned(view);
    object.release();
    CREATESTRUCT cs;
    cs.parent = this;
    cs.id = id;
    cs.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    cs.lpCreateParams = context;
    // On failure the owned pointer deletes the view. It has not entered m_views yet, so the frame
    // needs no cleanup.
    if (!owned->CreateEx(cs)) return nullptr;
    if (m_pImpl) m_pImpl->SetCentralWindow(owned->GetImpl());
    m_views.push_back(std::move(owned));
    // Only the first view becomes active by itself; a later one takes over the central window but
    // needs SetActiveView.
    if (!m_pViewActive) m_pViewActive = view;
    return view;
}

// Null is allowed and leaves the frame without an active view; the focus is then not moved.
void CFrameWnd::SetActiveView(CView* view) {
    m_pViewActive = view;
    if (view) view->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    if (!m_pViewActive && !m_views.empty()) m_pViewActive = m_views.front().get();
    if (makeVisible) {
        // Views receive their initial update before the frame is shown, so it does not appear with
        // unfilled views. A null doc updates them all.
        for (auto& view : m_views)
            if (!doc || view->GetDocument() == doc) view->OnInitialUpdate();
        if (!IsWindowVisible()) {
            CWinApp* app = AfxGetApp();
            // The main window obeys the show command held by the application, other frames use
            // SW_SHOW. For this m_pMainWnd must be set before the call.
            ShowWindow(app && app->m_pMainWnd == this ? app->m_nCmdShow : SW_SHOW);
        }
        if (m_pViewActive) m_pViewActive->SetFocus();
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    CDocument* doc = GetActiveDocument();
    // The document part needs three things: the caller's wish, the FWS_ADDTOTITLE style and an
    // active document. Without any one of them the caption is m_strTitle alone.
    if (addToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc)
        SetWindowText(doc->GetCaptionTitle() + " - " + m_strTitle);
    else
        SetWindowText(m_strTitle);
}

void CFrameWnd::RecalcLayout() {
    if (m_pImpl) m_pImpl->RecalcLayout();
}

BOOL CFrameWnd::DestroyWindow() {
    // The flag stops a second entry while views and bars are being torn down; a frame without a
    // window answers FALSE as well.
    if (m_inDestroy || !IsWindow()) return FALSE;
    m_inDestroy = true;
    for (auto& view : m_views) view->DestroyWindow();
    // Runs over a copy, because a bar that unregisters through RemoveControlBar while it is
    // destroyed would invalidate iterators of m_controlBars.
    for (CControlBar* bar : std::vector<CControlBar*>(m_controlBars)) bar->DestroyWindow();
    CWnd::DestroyWindow();
    // Members are still used after CWnd::DestroyWindow, so the frame object must outlive that
    // call.
    m_inDestroy = false;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        // Losing the main window ends the message loop; other frames close without ending the
        // program.
        if (Backend* backend = AfxGetBackend()) backend->QuitMessageLoop(0);
    }
    return TRUE;
}

// The first target that answers TRUE ends the search, so a view can take over a command that the
// frame or application also handles.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, ui)) return TRUE;
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui);
}

BOOL CFrameWnd::IsCommandEnabled(UINT id) {
    // The same rule as the menu's: the enabling handler decides, and a
    // command that nothing on the route handles is disabled.
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(this, TRUE);
    return state.m_bEnabled ? TRUE : FALSE;
}

// Only the low word of wParam is read, so command ids must fit in 16 bits. A CException from a
// handler is reported here and the command counts as handled; exceptions of other types pass on to
// the caller.
BOOL CFrameWnd::OnWmCommand(WPARAM wParam, LPARAM) {
    const UINT id = LOWORD(wParam);
    if (!IsCommandEnabled(id)) return FALSE;  // a disabled command is dropped, not carried out
    try {
        return WithMemoryException([&] { return OnCmdMsg(id, CN_COMMAND, nullptr); });
    } catch (const CException& e) {
        AfxReportException(e);
        return TRUE;
    }
}

BOOL CFrameWnd::OnMenuCommand(UINT id) { return OnWmCommand(MAKEWPARAM(int(id), 0), 0); }

// Walks the popup by position and lets DoUpdate ask the handlers for each item. The menu itself
// holds the result, since CMenuCmdUI writes the state back into it.
void CFrameWnd::OnInitMenuPopup(CMenu* popup) {
    if (!popup) return;
    CMenuCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(int(state.m_nIndex));
        if (state.m_nID == 0) continue;  // separator
        if (state.m_nID == 0xFFFFFFFF) {
            // A cascading popup follows its first item.
            state.m_pSubMenu = popup->GetSubMenu(int(state.m_nIndex));
            if (!state.m_pSubMenu) continue;
            // A cascade has no command id of its own, so it borrows that of its first item. If
            // that is a separator or another popup, the cascade is left as it is.
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFF) continue;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_pSubMenu = nullptr;
            // The second argument is TRUE for ids below 0xF000, the range below the system
            // commands. Cascades pass FALSE above.
            state.DoUpdate(this, state.m_nID < 0xF000);
        }
        // A handler may have inserted or removed items (the recent-file list does).
        const UINT count = popup->GetMenuItemCount();
        if (count < state.m_nIndexMax) {
            const UINT removed = state.m_nIndexMax - count;
            // When items vanished, those behind them moved up, so the index goes back by the
            // number removed, stopping at 0 because it is unsigned. The loop then steps over items
            // that still carry the id just handled.
            state.m_nIndex = state.m_nIndex >= removed ? state.m_nIndex - removed : 0;
            while (state.m_nIndex < count && popup->GetMenuItemID(int(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

void CFrameWnd::OnMenuSelect(UINT id, UINT flags) {
    if (id == 0 || (flags & (MF_POPUP | MF_SEPARATOR)))
        SetMessageText(CString());
    else
        SetMessageText(id);
}

void CFrameWnd::OnMenuClosed() { SetMessageText(AFX_IDS_IDLEMESSAGE); }

// Modifiers must match exactly: an entry for Ctrl+S does not answer to Ctrl+Shift+S. Other bits
// are masked off on both sides, and the first matching entry wins.
UINT CFrameWnd::FindAccelerator(UINT vk, BYTE modifiers) const {
    const BYTE wanted = modifiers & (FCONTROL | FSHIFT | FALT);
    for (const AcceleratorEntry& entry : m_accelerators)
        if (entry.key == vk && (entry.modifiers & (FCONTROL | FSHIFT | FALT)) == wanted) return entry.command;
    return 0;
}

BOOL CFrameWnd::TranslateAccelerator(UINT vk, BYTE modifiers) {
    const UINT command = FindAccelerator(vk, modifiers);
    if (command == 0) return FALSE;
    // The result is ignored: a key whose command is disabled is still used up and does not reach
    // the view as ordinary input.
    OnWmCommand(MAKEWPARAM(int(command), 1), 0);
    return TRUE;
}

void CFrameWnd::OnIdle() {
    // Iterates the live list, so a bar must not add or remove bars during its update.
    for (CControlBar* bar : m_controlBars) bar->OnUpdateCmdUI(this);
}

void CFrameWnd::SetMessageText(const CString& text) {
    // Without a status bar the cast gives null and the text is dropped.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR))) bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT id) {
    CString text;
    AfxExtractSubString(text, AfxLoadString(id), 0);
    SetMessageText(text);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
    for (CControlBar* bar : m_controlBars)
        if (bar->GetDlgCtrlID() == id) return bar;
    return nullptr;
}

void CFrameWnd::AddControlBar(CControlBar* bar) {
    m_controlBars.push_back(bar);
    // The bar must already have its native window here, because its GetImpl() is what the backend
    // receives. The frame stores the pointer without owning the bar.
    if (m_pImpl && dynamic_cast<CStatusBar*>(bar)) m_pImpl->SetStatusBarWindow(bar->GetImpl());
}

void CFrameWnd::RemoveControlBar(CControlBar* bar) {
    std::erase(m_controlBars, bar);
    if (m_pImpl && dynamic_cast<CStatusBar*>(bar)) m_pImpl->SetStatusBarWindow(nullptr);
}

// The unnamed last parameter has no effect; the layout is redone at once whatever is passed.
void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
    if (!bar) return;
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
    // The command id doubles as the control id of the bar, which is how the lookup finds it.
    CControlBar* bar = GetControlBar(id);
    if (!bar) return FALSE;
    ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
    if (CControlBar* bar = GetControlBar(ui->m_nID)) {
        ui->SetCheck(bar->IsWindowVisible() ? 1 : 0);
        return;
    }
    ui->Enable(FALSE);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui) {
    // The message map passes the ids from CAPS to SCRL; whichever is neither CAPS nor NUM is
    // treated as scroll lock. Enabled means that the key is toggled on, and without a backend the
    // indicator is off.
    UINT vk = ui->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : ui->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
    Backend* backend = AfxGetBackend();
    ui->Enable(backend && backend->IsKeyToggled(vk));
}

void CFrameWnd::OnClose() {
    // SaveModified can refuse, for instance when the user cancels, and then nothing has been
    // closed yet.
    if (CDocument* doc = GetActiveDocument(); doc && !doc->SaveModified()) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) app->CloseAllDocuments(FALSE);
    // Asked afresh, since closing the documents may already have taken the window down.
    if (IsWindow()) DestroyWindow();
}

void CFrameWnd::OnDropFiles(HDROP drop) {
    SetForegroundWindow();
    CWinApp* app = AfxGetApp();
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr);
    for (UINT i = 0; i < count && app; ++i) {
        CString path;
        DragQueryFile(drop, i, &path);
        app->OpenDocumentFile(path);
    }
}

CString AcceleratorKeyName(const AcceleratorEntry& entry) {
    CString name;
    if (entry.modifiers & FCONTROL) name += "Ctrl+";
    if (entry.modifiers & FALT) name += "Alt+";
    if (entry.modifiers & FSHIFT) name += "Shift+";
    const UINT k = entry.key;
    // Virtual-key codes of letters and digits equal their ASCII codes, so the code itself is the
    // character. Function keys are consecutive: VK_F1 + 4 gives 4 + 1, "F5".
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) name += char(k);
    else if (k >= VK_F1 && k <= VK_F12) name += "F" + std::to_string(k - VK_F1 + 1);
    else switch (k) {
        case VK_BACK: name += "Backspace"; break;
        case VK_TAB: name += "Tab"; break;
        case VK_RETURN: name += "Enter"; break;
        case VK_ESCAPE: name += "Esc"; break;
        case VK_SPACE: name += "Space"; break;
        case VK_PRIOR: name += "PgUp"; break;
        case VK_NEXT: name += "PgDn"; break;
        case VK_END: name += "End"; break;
        case VK_HOME: name += "Home"; break;
        case VK_LEFT: name += "Left"; break;
        case VK_UP: name += "Up"; break;
        case VK_RIGHT: name += "Right"; break;
        case VK_DOWN: name += "Down"; break;
        case VK_INSERT: name += "Ins"; break;
        case VK_DELETE: name += "Del"; break;
        case VK_ADD: name += "+"; break;
        case VK_SUBTRACT:
        case VK_OEM_MINUS: name += "-"; break;
        case VK_OEM_PLUS: name += "="; break;
        // A key without a name here shows its decimal code after "#", so the result is not left
        // empty.
        default: name += "#" + std::to_string(k); break;
        }
    return name;
}
