// Windows. A CWnd is the framework's side of one native window; the
// backend (Backend.h) supplies the native side. Window messages reach the
// handlers bound in the class's message map, e.g.
//
//   class CZEBkitView : public CScrollView {
//       static const MessageMap messageMap;
//       const MessageMap* GetMessageMap() const override { return &messageMap; }
//       void OnLButtonDown(UINT flags, POINT point);
//       void OnKeyDown(UINT key, UINT repeat, UINT flags);
//   };
//   const MessageMap CZEBkitView::messageMap{&CScrollView::messageMap, {
//       OnWmLButtonDown(&CZEBkitView::OnLButtonDown),
//       OnWmKeyDown(&CZEBkitView::OnKeyDown),
//       OnCommand(ID_EDIT_CUT, &CZEBkitView::OnEditCut),
//   }};
//
// Mouse points are client coordinates; key codes are VK_ codes ('A'..'Z'
// for letters). A handler that wants the default processing calls Default().
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/CmdTarget.h"

// Window messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

// Mouse-message flags.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// Virtual-key codes (letters and digits are their ASCII capitals).
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_ADD = 0x6B;        // the keypad's +, and + wherever it is typed
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_OEM_PLUS = 0xBB;   // the key of = and +
constexpr UINT VK_OEM_MINUS = 0xBD;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;

// Scroll bars and scroll codes (WM_HSCROLL / WM_VSCROLL: LOWORD(wParam) the
// code, HIWORD the thumb position for SB_THUMBTRACK / SB_THUMBPOSITION).
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int low, int high) {
    return LPARAM(std::uint32_t(WORD(low)) | (std::uint32_t(WORD(high)) << 16));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return WPARAM(std::uint32_t(WORD(low)) | (std::uint32_t(WORD(high)) << 16));
}
// Signed coordinates packed in an LPARAM.
constexpr POINT PointFromLParam(LPARAM l) {
    return POINT{LONG(std::int16_t(l & 0xFFFF)), LONG(std::int16_t((l >> 16) & 0xFFFF))};
}

class CWnd;
class CView;

// What native window a CWnd asks the backend for.
enum class WindowKind { Frame, View, StatusBar, Dialog, Generic };
class CDocument;
class CDocTemplate;
class CFrameWnd;
class WindowImpl;

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;  // the CCreateContext of frames and views
    UINT id = 0;
    CWnd* parent = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;  // 0 x 0: the backend's default size
    DWORD style = 0;
    CString lpszName;
    DWORD dwExStyle = 0;
};

// What a frame needs to make its view.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

// Files dropped on a window (WM_DROPFILES carries one as its wParam).
struct DropFiles {
    std::vector<CString> paths;
    POINT point;
};
using HDROP = DropFiles*;
// With index 0xFFFFFFFF answers the count; otherwise copies the path.
UINT DragQueryFile(HDROP drop, UINT index, CString* path);

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // Makes the native window (WM_CREATE reaches the handler before this
    // returns); FALSE when PreCreateWindow or OnCreate refuses.
    virtual BOOL CreateEx(CREATESTRUCT cs);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL DestroyWindow();
    bool IsWindow() const { return m_bCreated; }

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);  // null: all
    void GetClientRect(RECT* out) const;
    void SetFocus();
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    void UpdateWindow();  // paints what is invalid now
    void SetWindowText(const CString& text);
    void DragAcceptFiles(BOOL accept = TRUE);
    void SetForegroundWindow();
    CWnd* GetParent() const { return m_pParent; }
    // Frames refresh their caption (the document's title changed).
    virtual void OnUpdateFrameTitle(BOOL addToTitle) { (void)addToTitle; }
    UINT GetDlgCtrlID() const { return m_nID; }

    // Runs the message through the message map now.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Looks the message up (WM_COMMAND goes to OnWmCommand); FALSE: no handler.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND from a menu, an accelerator or a control: LOWORD(wParam) the id.
    // (Named apart from the OnCommand map-entry builder so maps can use that name.)
    virtual BOOL OnWmCommand(WPARAM wParam, LPARAM lParam);

    WindowImpl* GetImpl() const { return m_pImpl.get(); }
    // The window gets its native side from the backend; tests may set one.
    void SetImpl(std::unique_ptr<WindowImpl> impl);

    // Handlers of the base.
    int OnCreate(CREATESTRUCT* cs);
    void OnDestroy();

    virtual WindowKind GetWindowKind() const { return WindowKind::Generic; }

protected:
    // Called once the native window has gone.
    virtual void PostNcDestroy() {}

    std::unique_ptr<WindowImpl> m_pImpl;
    CWnd* m_pParent = nullptr;
    UINT m_nID = 0;
    CString m_strText;
    DWORD m_dwStyle = 0;
    bool m_bCreated = false;
    bool m_bVisible = false;  // the window's own visibility, whatever its parent's

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current{0, 0, 0};
};

// Message-map entries for window messages.
template <class T>
MessageEntry OnWmCreate(int (T::*handler)(CREATESTRUCT*)) {
    return {MessageKind::Window, WM_CREATE, WM_CREATE, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                return (static_cast<T&>(t).*handler)(reinterpret_cast<CREATESTRUCT*>(p.lParam));
            }};
}
template <class T>
MessageEntry OnWmVoid(UINT message, void (T::*handler)()) {
    return {MessageKind::Window, message, message, [handler](CCmdTarget& t, const MessageParams&) -> LRESULT {
                (static_cast<T&>(t).*handler)();
                return 0;
            }};
}
template <class T>
MessageEntry OnWmDestroy(void (T::*handler)()) { return OnWmVoid(WM_DESTROY, handler); }
template <class T>
MessageEntry OnWmClose(void (T::*handler)()) { return OnWmVoid(WM_CLOSE, handler); }
template <class T>
MessageEntry OnWmSetFocus(void (T::*handler)()) { return OnWmVoid(WM_SETFOCUS, handler); }
template <class T>
MessageEntry OnWmKillFocus(void (T::*handler)()) { return OnWmVoid(WM_KILLFOCUS, handler); }

template <class T>
MessageEntry OnWmMouse(UINT message, void (T::*handler)(UINT, POINT)) {
    return {MessageKind::Window, message, message, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(UINT(p.wParam), PointFromLParam(p.lParam));
                return 0;
            }};
}
template <class T>
MessageEntry OnWmLButtonDown(void (T::*handler)(UINT, POINT)) { return OnWmMouse(WM_LBUTTONDOWN, handler); }
template <class T>
MessageEntry OnWmLButtonUp(void (T::*handler)(UINT, POINT)) { return OnWmMouse(WM_LBUTTONUP, handler); }
template <class T>
MessageEntry OnWmLButtonDblClk(void (T::*handler)(UINT, POINT)) { return OnWmMouse(WM_LBUTTONDBLCLK, handler); }
template <class T>
MessageEntry OnWmMouseMove(void (T::*handler)(UINT, POINT)) { return OnWmMouse(WM_MOUSEMOVE, handler); }
template <class T>
MessageEntry OnWmMouseLeave(void (T::*handler)()) { return OnWmVoid(WM_MOUSELEAVE, handler); }

// WM_KEYDOWN / WM_KEYUP: (virtual key, repeat count, flags) from wParam and
// the low and high words of lParam.
template <class T>
MessageEntry OnWmKey(UINT message, void (T::*handler)(UINT, UINT, UINT)) {
    return {MessageKind::Window, message, message, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(UINT(p.wParam), LOWORD(std::uintptr_t(p.lParam)),
                                               HIWORD(std::uintptr_t(p.lParam)));
                return 0;
            }};
}
template <class T>
MessageEntry OnWmKeyDown(void (T::*handler)(UINT, UINT, UINT)) { return OnWmKey(WM_KEYDOWN, handler); }
template <class T>
MessageEntry OnWmKeyUp(void (T::*handler)(UINT, UINT, UINT)) { return OnWmKey(WM_KEYUP, handler); }

// WM_SIZE: (type, client width, client height).
template <class T>
MessageEntry OnWmSize(void (T::*handler)(UINT, int, int)) {
    return {MessageKind::Window, WM_SIZE, WM_SIZE, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(UINT(p.wParam), LOWORD(std::uintptr_t(p.lParam)),
                                               HIWORD(std::uintptr_t(p.lParam)));
                return 0;
            }};
}
// WM_HSCROLL / WM_VSCROLL: (code, position).
template <class T>
MessageEntry OnWmScroll(UINT message, void (T::*handler)(UINT, UINT)) {
    return {MessageKind::Window, message, message, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(LOWORD(p.wParam), HIWORD(p.wParam));
                return 0;
            }};
}
template <class T>
MessageEntry OnWmDropFiles(void (T::*handler)(HDROP)) {
    return {MessageKind::Window, WM_DROPFILES, WM_DROPFILES, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                (static_cast<T&>(t).*handler)(reinterpret_cast<HDROP>(p.wParam));
                return 0;
            }};
}
// Any message, raw.
template <class T>
MessageEntry OnMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
    return {MessageKind::Window, message, message, [handler](CCmdTarget& t, const MessageParams& p) -> LRESULT {
                return (static_cast<T&>(t).*handler)(p.wParam, p.lParam);
            }};
}
