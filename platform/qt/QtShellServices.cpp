#include "platform/qt/QtShellServices.h"

#include <QApplication>

#include <memory>

#include "platform/framework/ShellServices.h"
#include "platform/qt/IpcService.h"
#include "platform/qt/QtPrinting.h"
#include "platform/qt/X11LockKeys.h"

namespace {

class QtShellServices : public ShellServices {
public:
    bool StartExecuteService(const CString& serviceName, std::function<void(const CString&)> execute) override {
        m_service.reset();
        auto service = std::make_unique<IpcService>(
            serviceName, [execute](const std::string& command) { execute(command); },
            // A request that arrives while a modal dialog is open is dropped.
            [] { return QApplication::activeModalWidget() != nullptr; });
        if (!service->Start()) return false;
        m_service = std::move(service);
        return true;
    }
    void StopExecuteService() override { m_service.reset(); }
    bool PrintView(CView& view, const CString& printer, const CString&, const CString&) override {
        // Driver and port name no more than the printer does here.
        return PrintViewOnPrinter(view, QString::fromStdString(printer));
    }

private:
    std::unique_ptr<IpcService> m_service;
};

}  // namespace

void InstallQtShellServices() {
    static QtShellServices services;
    if (AfxGetShellServices() == &services) return;
    AfxSetShellServices(&services);
    InstallX11LockKeyProbe();
}
