// The Qt 6 backend of the window framework: real windows, menus, shortcuts,
// status bar, scroll area, dialogs, message boxes and file dialogs.
//
// The editor's main() is just
//   CZEBkitApp theApp;
//   int main(int argc, char** argv) { return RunQtApplication(argc, argv); }
// which makes the QApplication, installs the backend and the Qt message
// boxes and file dialogs, and runs InitInstance, Run and ExitInstance.
// GUI tests call EnsureQtBackend() once instead.
#pragma once

#include <functional>
#include <memory>

#include "platform/framework/Backend.h"

class QTimer;

class QtBackend : public Backend {
public:
    QtBackend();
    ~QtBackend() override;
    std::unique_ptr<WindowImpl> CreateWindowImpl(CWnd& owner, WindowKind kind, WindowImpl* parent,
                                                 const CREATESTRUCT& cs) override;
    int RunModalDialog(CDialog& dialog, const DialogTemplate& dialogTemplate, WindowImpl* owner) override;
    void EndModalDialog(CDialog& dialog, int result) override;
    int RunMessageLoop() override;
    // Ends every running loop now and any later one at once (the run is ending).
    void EndRun();
    void QuitMessageLoop(int exitCode) override;
    void ProcessPendingEvents() override;
    void ProcessPaintEvents() override;
    void SetWaitCursor(bool on) override;
    SIZE ScreenSize() const override;
    bool IsKeyToggled(UINT vk) const override;
    int DragDistance() const override;

    // Where the lock keys can be read (an X11 keyboard), a probe answers them;
    // without one the indicators stay blank.
    void SetLockKeyProbe(std::function<bool(UINT vk)> probe) { m_lockKeys = std::move(probe); }

private:
    std::function<bool(UINT)> m_lockKeys;
    std::unique_ptr<QTimer> m_idleTimer;
    int m_loopDepth = 0;
    bool m_ending = false;
    struct Modal;
    std::vector<Modal> m_modals;  // the dialogs running now, innermost last
};

// Installs the Qt message box ("ZEBkit" title, icon from the style) and file
// dialog behind AfxMessageBox and AfxFileDialog.
void InstallQtPrompts();

// The whole run of a framework application on Qt. SIGTERM, SIGHUP and SIGINT
// end it in order: every event loop and dialog ends, nothing unsaved is
// saved or asked about, and ExitInstance writes the settings as usual.
// WithoutDisplay runs on the offscreen platform for the steps that need no
// window (/Unregister); its message boxes are printed to standard output.
enum class QtRun { Normal, WithoutDisplay };
int RunQtApplication(int argc, char** argv, QtRun mode = QtRun::Normal);

// For tests: a QApplication (made once, if none exists) and the Qt backend
// installed; the prompts stay whatever the test installs.
QtBackend& EnsureQtBackend();
