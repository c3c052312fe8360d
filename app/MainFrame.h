// The main frame: menu bar, accelerators, the strip view as its only pane,
// and the status bar with the message line and the three lock indicators.
#pragma once

#include "platform/framework/FrameWnd.h"
#include "app/PaletteWindow.h"
#include "platform/framework/StatusBar.h"

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(CREATESTRUCT* cs);
    // Dropped images are imported into the open library, in the order dropped;
    // other files open as libraries.
    void OnDropFiles(HDROP drop);
    void OnFileImportSheet();  // SheetDialogs.h
    void OnFileExportSheet();  // SheetDialogs.h
    // File > Import Dithering: how imports map colours the palette lacks.
    BOOL OnFileDither(UINT id);
    void OnUpdateFileDither(CCmdUI* ui);
    void OnViewPalette();
    void OnUpdateViewPalette(CCmdUI* ui);
    // The palette window follows the library while the program is idle.
    void OnIdle() override;

    CStatusBar m_wndStatusBar;
    CPaletteWindow m_paletteWindow{*this};
};
