/*
 * Keeps the current application and the installed backend as process-wide pointers, neither of
 * them owned. Applications form a stack: the latest registered answers AfxGetApp, and
 * unregistering it brings back the one before.
 */
#include "platform/framework/Backend.h"
#include "platform/framework/WinApp.h"

#include <vector>

namespace {
CWinApp* g_app = nullptr;
std::vector<CWinApp*> g_previousApps;  // an application made while another lives (tests) hides it
Backend* g_backend = nullptr;
}  // namespace

namespace afx_detail {
void RegisterApp(CWinApp* app) {
    if (g_app) g_previousApps.push_back(g_app);
    g_app = app;
}
void UnregisterApp(CWinApp* app) {
    if (g_app == app) {
        g_app = g_previousApps.empty() ? nullptr : g_previousApps.back();
        if (!g_previousApps.empty()) g_previousApps.pop_back();
    } else {
        // A hidden application leaves from within the stack: with A then B registered, removing A
        // keeps B current.
        std::erase(g_previousApps, app);
    }
}
}  // namespace afx_detail

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxSetBackend(Backend* backend) { g_backend = backend; }
Backend* AfxGetBackend() { return g_backend; }
