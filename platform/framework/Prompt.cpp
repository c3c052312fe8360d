#include "platform/framework/Prompt.h"

#include <cstdio>

namespace {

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

FileDialogResult HeadlessFileDialog(const FileDialogRequest&) { return {}; }

MessageBoxHandler& MessageBoxSlot() {
    static MessageBoxHandler handler = HeadlessMessageBox;
    return handler;
}

FileDialogHandler& FileDialogSlot() {
    static FileDialogHandler handler = HeadlessFileDialog;
    return handler;
}

}  // namespace

int AfxMessageBox(const CString& text, UINT type) {
    MessageBoxHandler& handler = MessageBoxSlot();
    return handler ? handler(text, type) : HeadlessMessageBox(text, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(MessageBoxSlot());
    MessageBoxSlot() = handler ? std::move(handler) : MessageBoxHandler(HeadlessMessageBox);
    return previous;
}

FileDialogResult AfxFileDialog(const FileDialogRequest& request) {
    FileDialogHandler& handler = FileDialogSlot();
    return handler ? handler(request) : HeadlessFileDialog(request);
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(FileDialogSlot());
    FileDialogSlot() = handler ? std::move(handler) : FileDialogHandler(HeadlessFileDialog);
    return previous;
}
