// The desktop services that the application's shell steps need but the
// framework cannot reach by itself: the execute-request service (our DDE)
// and printing. The windowing layer installs them (platform/qt:
// InstallQtShellServices); without them the service does not start and no
// printer can be reached.
#pragma once

#include <functional>

#include "platform/desktop/ShellRegistration.h"
#include "platform/graphics/Types.h"

class CView;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Serves execute requests under serviceName (topic "system"): a text
    // isRequest accepts is acknowledged and then run by execute from the
    // message loop; any other text gets no answer. FALSE when the service
    // cannot start (another instance serves the name, no safe folder).
    virtual bool StartExecuteService(const CString& serviceName, std::function<bool(const CString&)> isRequest,
                                     std::function<void(const CString&)> execute) = 0;
    virtual void StopExecuteService() = 0;
    // Hands one request to the instance serving serviceName; TRUE when it
    // acknowledged the request.
    virtual bool SendExecuteRequest(const CString& serviceName, const CString& command) = 0;

    // Prints one page on the named printer with the view's drawing from the
    // strip's left end. FALSE when the job could not start; nothing printed.
    virtual bool PrintView(CView& view, const CString& printer, const CString& driver, const CString& port) = 0;
};

// Installs the services (not owned); null removes them.
void AfxSetShellServices(ShellServices* services);
ShellServices* AfxGetShellServices();

// The pictures of the desktop registration, from the resources: the
// application icon appIconId and the document icon that follows it (the
// application's again where there is none), 16 and 32 pixels, as RGBA.
ShellIcons AfxShellIcons(UINT appIconId);
