#include "platform/qt/QtShellServices.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/framework/Prompt.h"
#include "platform/framework/ShellServices.h"
#include "platform/qt/IpcService.h"
#include "platform/qt/QtBusyEvents.h"
#include "platform/qt/QtPrinting.h"
#include "platform/qt/QtString.h"
#include "platform/qt/X11LockKeys.h"

namespace {

class QtShellServices : public ShellServices {
public:
    bool StartExecuteService(const CString& serviceName, std::function<bool(const CString&)> isRequest,
                             std::function<void(const CString&)> execute) override {
        m_service.reset();
        auto service = std::make_unique<IpcService>(
            serviceName,
            [execute](const std::string& command) {
                // Carried out from the event loop, as a menu command is: a
                // request may close the frame or open a dialog.
                PostWhenIdle(qApp, [execute, command] { execute(command); });
            },
            // A request that arrives while a modal dialog is open is dropped.
            [] { return QApplication::activeModalWidget() != nullptr; });
        service->SetRequestFilter(std::move(isRequest));
        if (!service->Start()) return false;
        m_service = std::move(service);
        return true;
    }
    void StopExecuteService() override { m_service.reset(); }
    bool SendExecuteRequest(const CString& serviceName, const CString& command) override {
        return ipc::SendDdeCommand(command, serviceName);
    }
    bool PrintView(CView& view, const CString& printer, const CString&, const CString&) override {
        // Driver and port name no more than the printer does here.
        return PrintViewOnPrinter(view, Q(printer));
    }

private:
    std::unique_ptr<IpcService> m_service;
};

// For tests of whole runs: with ZEBKIT_PROMPT_LOG=FILE every message box is
// appended to FILE as one line instead of being shown, and answered as OK,
// or No where it asks a question.
void InstallPromptLog() {
    const char* log = std::getenv("ZEBKIT_PROMPT_LOG");
    if (!log || !*log) return;
    const std::string path = log;
    SetMessageBoxHandler([path](const CString& text, UINT type) {
        if (std::FILE* f = std::fopen(path.c_str(), "a")) {
            std::fprintf(f, "%s\n", text.c_str());
            std::fclose(f);
        }
        switch (type & 0x0F) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDNO;
        default: return IDOK;
        }
    });
}

}  // namespace

void InstallQtShellServices() {
    static QtShellServices services;
    if (AfxGetShellServices() == &services) return;
    AfxSetShellServices(&services);
    InstallX11LockKeyProbe();
    InstallPromptLog();
}
