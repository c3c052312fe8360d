/*
 * Runs a window's life and its messages, with a native half that may be absent: without a backend
 * the flags, text and messages still work, and calls meant for the native side are skipped. A
 * message goes from SendMessage through WindowProc to OnWndMsg, which sends WM_COMMAND to command
 * routing and looks up other messages in the message map; DefWindowProc takes what found no
 * handler. WindowProc keeps the message being handled in m_current, where Default reads it back.
 * WM_CREATE is sent once the native half has been requested, WM_DESTROY before it is released.
 */
#include "platform/framework/Wnd.h"

#include "platform/framework/Backend.h"
#include "platform/framework/Exceptions.h"

// For a valid index the answer is the path's length, so a null path asks for the length alone. An
// index past the end gives 0 and leaves path untouched.
UINT DragQueryFile(HDROP drop, UINT index, CString* path) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFF) return UINT(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    if (path) *path = drop->paths[index];
    return UINT(drop->paths[index].size());
}

const CRuntimeClass* CWnd::GetThisClass() { return AbstractClass<CWnd, CCmdTarget>("CWnd"); }

const MessageMap CWnd::messageMap{&CCmdTarget::messageMap, {}};

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // The native side goes without messages: the derived parts are gone already.
    m_pImpl.reset();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::CreateEx(CREATESTRUCT cs) {
    // An override may edit cs through the reference, so the fields are copied from it only
    // afterwards.
    if (!PreCreateWindow(cs)) return FALSE;
    m_pParent = cs.parent;
    m_nID = cs.id;
    m_dwStyle = cs.style;
    m_strText = cs.lpszName;
    m_bVisible = (cs.style & 0x10000000) != 0;  // WS_VISIBLE
    if (Backend* backend = AfxGetBackend())
        m_pImpl = backend->CreateWindowImpl(*this, GetWindowKind(), m_pParent ? m_pParent->GetImpl() : nullptr, cs);
    // Set before WM_CREATE goes out: DestroyWindow does nothing on a window not marked as created,
    // and it has to undo a refusal below.
    m_bCreated = true;
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_bCreated) return FALSE;
    SendMessage(WM_DESTROY);
    m_bCreated = false;
    m_bVisible = false;
    m_pImpl.reset();
    PostNcDestroy();
    return TRUE;
}

void CWnd::SetImpl(std::unique_ptr<WindowImpl> impl) { m_pImpl = std::move(impl); }

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    if (m_pImpl) m_pImpl->Invalidate(rect, erase != FALSE);
}

void CWnd::GetClientRect(RECT* out) const {
    if (!out) return;
    *out = m_pImpl ? m_pImpl->ClientRect() : RECT{};
}

void CWnd::SetFocus() {
    if (m_pImpl) m_pImpl->SetFocus();
}

BOOL CWnd::ShowWindow(int cmd) {
    BOOL wasVisible = m_bVisible;
    m_bVisible = cmd != SW_HIDE;
    if (m_pImpl) m_pImpl->Show(cmd);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_bVisible; }

void CWnd::UpdateWindow() {
    if (m_pImpl) m_pImpl->Update();
}

void CWnd::SetWindowText(const CString& text) {
    m_strText = text;
    if (m_pImpl) m_pImpl->SetText(text);
}

void CWnd::DragAcceptFiles(BOOL accept) {
    if (m_pImpl) m_pImpl->AcceptDrops(accept != FALSE);
}

void CWnd::SetForegroundWindow() {
    if (m_pImpl) m_pImpl->BringToFront();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler may send further messages, so the outer one is put back at the end; otherwise
    // Default in the outer handler would process the inner message.
    CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    try {
        WithMemoryException([&] {
            if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
        });
    } catch (const CException& e) {
        AfxReportException(e);
        // For WM_CREATE, -1 makes CreateEx destroy the window and return FALSE, so an exception in
        // a create handler counts as a refusal.
        result = message == WM_CREATE ? -1 : 0;
    }
    m_current = saved;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        *result = OnWmCommand(wParam, lParam);
        return TRUE;
    }
    const MessageEntry* entry = GetMessageMap()->Find(MessageKind::Window, message);
    if (!entry) return FALSE;
    MessageParams p;
    p.id = message;
    p.wParam = wParam;
    p.lParam = lParam;
    *result = entry->invoke(*this, p);
    return TRUE;
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow();
    return 0;
}

BOOL CWnd::OnWmCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr); }

int CWnd::OnCreate(CREATESTRUCT*) { return int(Default()); }

void CWnd::OnDestroy() { Default(); }
