// The common file dialog, shaped as the program's code uses it; it goes
// through AfxFileDialog (Prompt.h), so tests answer it themselves.
//
//   CFileDialog dlg(TRUE, "bmp", "*.bmp", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
//                   "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||");
//   if (dlg.DoModal() == IDOK) open(dlg.GetPathName());
#pragma once

#include <vector>

#include "platform/framework/Prompt.h"
#include "platform/framework/Wnd.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// The folder of the main window's document, empty while it has no file:
// Open and Import dialogs start there.
CString AfxActiveDocumentFolder();

class CFileDialog {
public:
    // filter: "Name|pattern|Name|pattern||"
    CFileDialog(BOOL openFileDialog, const CString& defaultExt = {}, const CString& fileName = {},
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const CString& filter = {},
                CWnd* parent = nullptr);
    int DoModal();  // IDOK or IDCANCEL
    CString GetPathName() const;  // the first path chosen
    CString GetFileName() const;
    CString GetFileExt() const;
    const std::vector<CString>& GetPathNames() const { return m_result.paths; }

    FileDialogRequest m_request;  // may be adjusted before DoModal (title, selected filter)
    DWORD m_flags;

private:
    FileDialogResult m_result;
};
