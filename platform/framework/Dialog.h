// Modal dialogs built from a dialog template of the resource set.
//
//   class CAboutBox : public CDialog {
//   public:
//       CAboutBox() : CDialog(IDD_ABOUTBOX) {}
//       void DoDataExchange(CDataExchange* dx) override {}
//   };
//   CAboutBox().DoModal();
//
// The base's map binds IDOK to OnOK and IDCANCEL to OnCancel; Escape and the
// close box send IDCANCEL. Sizes in the template are dialog units, turned
// into pixels with the dialog font's average character width and height.
#pragma once

#include "platform/framework/Wnd.h"

class CDataExchange {
public:
    explicit CDataExchange(BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate) {}
    BOOL m_bSaveAndValidate;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;
    static const CRuntimeClass* GetThisClass();
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // Shows the dialog until EndDialog; answers its result (IDOK, IDCANCEL),
    // or -1 when the dialog cannot be made.
    virtual std::intptr_t DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();  // exchanges data into the controls
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    WindowKind GetWindowKind() const override { return WindowKind::Dialog; }

    void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK)
    void OnCancel();  // EndDialog(IDCANCEL)

    // For the backend: a button (or Escape / the close box as IDCANCEL).
    void OnControlCommand(UINT id);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;
    bool m_bInModal = false;
};
