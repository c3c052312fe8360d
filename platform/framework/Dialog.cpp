/*
 * Runs a modal dialog by handing its template to the backend, which blocks until the dialog ends.
 * Button presses come back through OnControlCommand as WM_COMMAND, and the message map leads IDOK
 * and IDCANCEL to OnOK and OnCancel. Both finish in EndDialog, which lets the backend's loop
 * return to DoModal.
 */
#include "platform/framework/Dialog.h"

#include "platform/framework/Backend.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Resources.h"
#include "platform/framework/WinApp.h"

const CRuntimeClass* CDialog::GetThisClass() { return AbstractClass<CDialog, CWnd>("CDialog"); }

const MessageMap CDialog::messageMap{&CWnd::messageMap,
                                     {
                                         OnCommand(IDOK, &CDialog::OnOK),
                                         OnCommand(IDCANCEL, &CDialog::OnCancel),
                                     }};

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

std::intptr_t CDialog::DoModal() {
    const DialogTemplate* dialogTemplate = AfxFindDialog(m_nIDTemplate);
    Backend* backend = AfxGetBackend();
    if (!dialogTemplate || !backend) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_pParent = owner;
    // The state is set before the blocking call because EndDialog reaches the backend only while
    // m_bInModal is true. The answer is the backend's result, not m_nModalResult.
    m_nModalResult = -1;
    m_bInModal = true;
    m_bCreated = true;
    int result = backend->RunModalDialog(*this, *dialogTemplate, owner ? owner->GetImpl() : nullptr);
    m_bInModal = false;
    m_bCreated = false;
    m_pImpl.reset();
    return result;
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_bInModal)
        if (Backend* backend = AfxGetBackend()) backend->EndModalDialog(*this, result);
}

// An override that skips this base version must call UpdateData(FALSE) itself, or DoDataExchange
// never fills the controls.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnControlCommand(UINT id) { SendMessage(WM_COMMAND, MAKEWPARAM(int(id), 0), 0); }
