// Control bars of a frame; the status bar along its bottom edge.
//
//   static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
//   if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4)) return -1;
//
// Pane 0 (ID_SEPARATOR) is the message line and stretches; every other
// pane shows the string of its identifier while its enabling says "on"
// (the frame asks OnUpdateKeyIndicator when the program is idle), else blank.
#pragma once

#include <vector>

#include "platform/framework/CommandIds.h"
#include "platform/framework/Wnd.h"

constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BOTTOM = 0x8000;

class CControlBar : public CWnd {
public:
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    ~CControlBar() override;  // leaves its frame
    // The frame asks every bar to update its parts when the program is idle.
    virtual void OnUpdateCmdUI(class CFrameWnd* target) { (void)target; }
};

class CStatusBar : public CControlBar {
public:
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD_VISIBLE_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // FALSE when a pane other than an ID_SEPARATOR has no string.
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, const CString& text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    int CommandToIndex(UINT id) const;  // -1 when absent
    UINT GetItemID(int index) const;
    int GetCount() const { return int(m_panes.size()); }
    void OnUpdateCmdUI(CFrameWnd* target) override;
    WindowKind GetWindowKind() const override { return WindowKind::StatusBar; }

    static constexpr DWORD WS_CHILD_VISIBLE_BOTTOM = 0x50008200;  // child, visible, bottom, top border

private:
    struct Pane {
        UINT id;
        CString full;  // the indicator's string: its text when on, and its width
        CString text;  // shown now
    };
    std::vector<Pane> m_panes;
    void PushPanes();
};
