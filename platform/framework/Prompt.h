// How the framework talks to the user: message boxes and file dialogs go
// through one replaceable seam. The editor connects it to real dialogs;
// headless tools print to standard error; tests answer it themselves.
#pragma once

#include <functional>
#include <vector>

#include "platform/graphics/Types.h"

// Message box styles and answers, as the program's code names them.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONSTOP = 0x0010;  // also MB_ICONHAND, MB_ICONERROR
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows text in a message box titled with the application title ("ZEBkit")
// and answers the button chosen.
int AfxMessageBox(const CString& text, UINT type = MB_OK);

// While one lives, the message boxes are about one file: a text that does
// not name its path gets the path as a line of its own below it.
class CMessageSubject {
public:
    explicit CMessageSubject(const CString& path);
    ~CMessageSubject();
    CMessageSubject(const CMessageSubject&) = delete;
    CMessageSubject& operator=(const CMessageSubject&) = delete;

private:
    CString m_previous;
};

using MessageBoxHandler = std::function<int(const CString& text, UINT type)>;
// Installs the handler behind AfxMessageBox; answers the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// A file dialog request and its answer.
struct FileDialogRequest {
    bool open = true;             // open or save
    CString title;                // "Open", "Save As", ...
    std::vector<std::pair<CString, CString>> filters;  // ("ZEBkit Files (*.zeb)", "*.zeb"), ...
    int selectedFilter = 0;
    CString initialName;          // "*.bmp", or a full path to start on
    CString initialFolder;        // where the dialog starts; empty: AfxFileDialog decides (FileDialog.h)
    CString kind;                 // dialogs of one kind ("Import") start where the last one was left
    CString defaultExtension;     // "zeb", without the dot
    bool fileMustExist = false;
    bool allowMultiple = false;
    bool hideReadOnly = false;
};
struct FileDialogResult {
    FileDialogResult() = default;
    FileDialogResult(bool chosen, std::vector<CString> chosenPaths, CString leftIn = {})
        : ok(chosen), paths(std::move(chosenPaths)), folder(std::move(leftIn)) {}
    bool ok = false;
    std::vector<CString> paths;  // full paths, in the order chosen
    CString folder;              // where the dialog was left (also when cancelled); may be empty
};
using FileDialogHandler = std::function<FileDialogResult(const FileDialogRequest&)>;
// Shows the dialog; the handler gets the request with its start folder decided.
FileDialogResult AfxFileDialog(const FileDialogRequest& request);
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
