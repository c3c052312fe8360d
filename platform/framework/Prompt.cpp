/*
 * Routes message boxes and file dialogs through two replaceable handlers, each kept in a
 * function-local static that starts out with a headless version. The Afx functions prepare the
 * call first: a message gets the current subject path added, a file request gets its start folder.
 * CMessageSubject objects set that path and put the former one back, so they have to end in the
 * reverse order of their creation.
 */
#include "platform/framework/Prompt.h"

#include <cstdio>

#include "platform/framework/FileDialog.h"

namespace {

// Only the low four bits choose the answer; icon and modal bits are masked off. MB_YESNO |
// MB_ICONQUESTION is 0x0024, which leaves 4 and answers IDNO.
int HeadlessMessageBox(const CString& text, UINT type) {
    std::fprintf(stderr, "ZEBkit: %s\n", text.c_str());
    // With nobody to ask, answer whatever loses nothing.
    switch (type & 0x0F) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

// A default result has ok false and no paths, the same as a cancelled dialog.
FileDialogResult HeadlessFileDialog(const FileDialogRequest&) { return {}; }

MessageBoxHandler& MessageBoxSlot() {
    static MessageBoxHandler handler = HeadlessMessageBox;
    return handler;
}

FileDialogHandler& FileDialogSlot() {
    static FileDialogHandler handler = HeadlessFileDialog;
    return handler;
}

CString& Subject() {
    static CString path;
    return path;
}

}  // namespace

CMessageSubject::CMessageSubject(const CString& path) : m_previous(Subject()) {
    // An empty path keeps the enclosing subject in force.
    if (!path.empty()) Subject() = path;
}

CMessageSubject::~CMessageSubject() { Subject() = m_previous; }

int AfxMessageBox(const CString& text, UINT type) {
    const CString& subject = Subject();
    const CString shown = subject.empty() || text.find(subject) != CString::npos ? text : text + "\n" + subject;
    MessageBoxHandler& handler = MessageBoxSlot();
    return handler ? handler(shown, type) : HeadlessMessageBox(shown, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(MessageBoxSlot());
    // A null handler brings the headless one back, so the slot moved from above is filled again
    // either way.
    MessageBoxSlot() = handler ? std::move(handler) : MessageBoxHandler(HeadlessMessageBox);
    return previous;
}

FileDialogResult AfxFileDialog(const FileDialogRequest& request) {
    FileDialogRequest placed = request;
    placed.initialFolder = AfxFileDialogStartFolder(request);
    FileDialogHandler& handler = FileDialogSlot();
    FileDialogResult result = handler ? handler(placed) : HeadlessFileDialog(placed);
    // Runs for cancelled dialogs too, since the result can name the folder they were left in.
    AfxFileDialogLeft(placed, result);
    return result;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(FileDialogSlot());
    FileDialogSlot() = handler ? std::move(handler) : FileDialogHandler(HeadlessFileDialog);
    return previous;
}
