#include "platform/framework/Backend.h"
#include "platform/framework/WinApp.h"

namespace {
CWinApp* g_app = nullptr;
Backend* g_backend = nullptr;
}  // namespace

namespace afx_detail {
void RegisterApp(CWinApp* app) { g_app = app; }
void UnregisterApp(CWinApp* app) {
    if (g_app == app) g_app = nullptr;
}
}  // namespace afx_detail

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxSetBackend(Backend* backend) { g_backend = backend; }
Backend* AfxGetBackend() { return g_backend; }
