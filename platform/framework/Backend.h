// The seam between the framework and the windowing system. The framework
// never sees the toolkit: it asks the installed Backend for native windows
// (WindowImpl) and the backend calls back into the framework through the
// public operations of CWnd, CFrameWnd, CView and CDialog listed below.
//
// The editor installs the Qt backend before InitInstance (platform/qt,
// QtBackend.h). Without a backend, windows have no native side: creation
// succeeds, drawing and showing do nothing, and the client area is empty.
//
// What the backend calls:
//   every window:  owner.SendMessage(WM_LBUTTONDOWN, MK_ flags, MAKELPARAM(x, y)), WM_LBUTTONUP,
//                  WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_KEYDOWN (VK code, repeat | flags << 16),
//                  WM_SIZE (0, MAKELPARAM(w, h)), WM_SETFOCUS, WM_KILLFOCUS,
//                  WM_CLOSE (the close box), WM_DROPFILES (HDROP as wParam)
//   views:         CView::PaintSurface(update rectangle) for the pixels to show,
//                  WM_HSCROLL / WM_VSCROLL (scroll bar moves), CScrollView::OnWheel (wheel
//                  and touchpad)
//   frames:        CFrameWnd::OnMenuCommand(id), CFrameWnd::OnInitMenuPopup(popup),
//                  CFrameWnd::OnMenuSelect(id, flags), CFrameWnd::OnMenuClosed(),
//                  CFrameWnd::TranslateAccelerator(vk, modifiers) for each key press,
//                  CWinApp::OnIdle(0), which calls CFrameWnd::OnIdle(), from a 250 ms timer
//   dialogs:       CDialog::OnInitDialog() once built, CDialog::OnControlCommand(id) (buttons,
//                  Escape as IDCANCEL, the close box as IDCANCEL)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framework/Wnd.h"

class CMenu;
class CDialog;
struct DialogTemplate;
struct IconResource;

// One status bar pane: its text and its minimum width in pixels (0: the
// width of the text), or stretching to fill the bar.
struct StatusPane {
    UINT id = 0;
    CString text;       // shown now
    CString widthText;  // the pane is as wide as this text
    bool stretch = false;
};

// The native side of one window, owned by its CWnd. Operations that a kind
// of window does not have are no-ops.
class WindowImpl {
public:
    virtual ~WindowImpl() = default;

    virtual void Invalidate(const RECT* rect, bool erase) = 0;  // null: all
    virtual void Update() = 0;  // paints the invalid part now
    virtual RECT ClientRect() const = 0;
    virtual void Show(int cmd) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetFocus() = 0;
    virtual void SetText(const CString& text) = 0;  // caption
    virtual void AcceptDrops(bool accept) = 0;
    virtual void BringToFront() = 0;

    // Frames.
    virtual void SetMenuBar(CMenu* menu) { (void)menu; }  // the backend reads the model when a popup opens
    virtual void SetIcon(const IconResource* icon) { (void)icon; }
    virtual void SetCentralWindow(WindowImpl* view) { (void)view; }
    virtual void SetStatusBarWindow(WindowImpl* bar) { (void)bar; }
    virtual void RecalcLayout() {}

    // Status bars.
    virtual void SetPanes(const std::vector<StatusPane>& panes) { (void)panes; }
    virtual void SetPaneText(int index, const CString& text) { (void)index; (void)text; }

    // Scrolling views: range 0..max - 1 (max = total extent), page, position.
    virtual void SetScrollBar(int bar, int total, int page, int pos, bool visible) {
        (void)bar; (void)total; (void)page; (void)pos; (void)visible;
    }
    // Where the user drags the bar's thumb to, the whole value (WM_HSCROLL and
    // WM_VSCROLL carry only 16 bits of it); false where the bar cannot tell.
    virtual bool GetScrollTrackPos(int bar, int* pos) const { (void)bar; (void)pos; return false; }
    // Thickness of the bars: cx the width of a vertical bar, cy the height of a horizontal one.
    virtual SIZE ScrollBarExtent() const { return SIZE{0, 0}; }

    // Offers the files (full paths) as a list of files and image (PNG bytes,
    // when not empty) as an image to whatever the user drops them on, as a
    // copy; returns once the drag is over, true when a target took them.
    virtual bool DragOut(const std::vector<CString>& files, const std::vector<std::uint8_t>& image) {
        (void)files; (void)image; return false;
    }
};

// A window with no native side: drawing and input never reach a screen.
// Headless tools, benchmarks and tests build on it and keep what they watch.
class NullWindowImpl : public WindowImpl {
public:
    explicit NullWindowImpl(RECT client = RECT{0, 0, 100, 100}) : m_client(client) {}
    void Invalidate(const RECT*, bool) override {}
    void Update() override {}
    RECT ClientRect() const override { return m_client; }
    void Show(int) override {}
    bool IsVisible() const override { return true; }
    void SetFocus() override {}
    void SetText(const CString&) override {}
    void AcceptDrops(bool) override {}
    void BringToFront() override {}

protected:
    RECT m_client;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<WindowImpl> CreateWindowImpl(CWnd& owner, WindowKind kind, WindowImpl* parent,
                                                         const CREATESTRUCT& cs) = 0;
    // Runs the modal dialog built from its template; answers EndDialog's result or -1.
    virtual int RunModalDialog(CDialog& dialog, const DialogTemplate& dialogTemplate, WindowImpl* owner) = 0;
    virtual void EndModalDialog(CDialog& dialog, int result) = 0;

    virtual int RunMessageLoop() = 0;
    virtual void QuitMessageLoop(int exitCode) = 0;
    virtual void ProcessPendingEvents() = 0;
    // Lets the windows show and repaint (expose, layout, paint) while long work
    // runs, without handling input, timers or posted commands.
    virtual void ProcessPaintEvents() {}

    virtual void SetWaitCursor(bool on) = 0;
    virtual SIZE ScreenSize() const = 0;
    // Caps/Num/Scroll Lock (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL); false where unknown.
    virtual bool IsKeyToggled(UINT vk) const { (void)vk; return false; }
    // How far the pointer moves with the button held before a press becomes a drag.
    static constexpr int kDefaultDragDistance = 4;
    virtual int DragDistance() const { return kDefaultDragDistance; }
};

// Installs the backend (not owned); null removes it.
void AfxSetBackend(Backend* backend);
Backend* AfxGetBackend();
