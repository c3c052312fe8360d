// The application object: one global, theApp, for the whole run. It installs
// the resources, ties library, frame and view together in one template,
// carries out the command line and shows the About box.
#pragma once

#include "platform/framework/WinApp.h"

class CZEBkitApp : public CWinApp {
public:
    CZEBkitApp();
    ~CZEBkitApp() override;
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    BOOL InitInstance() override;
    void OnAppAbout();
};

extern CZEBkitApp theApp;
