// Message boxes and file dialogs under a test's control. PromptHandlers puts
// a test's own handlers in place for its lifetime; RecordedPrompts records
// every prompt and answers each kind the same way, as the test says.
#pragma once

#include <utility>
#include <vector>

#include "platform/framework/Prompt.h"

namespace zebtest {

struct Shown {
    CString text;
    UINT type;
};

// The previous handlers come back when it goes.
class PromptHandlers {
public:
    PromptHandlers(MessageBoxHandler box, FileDialogHandler file)
        : m_previousBox(SetMessageBoxHandler(std::move(box))), m_previousDialog(SetFileDialogHandler(std::move(file))) {}
    ~PromptHandlers() {
        SetMessageBoxHandler(m_previousBox);
        SetFileDialogHandler(m_previousDialog);
    }
    PromptHandlers(const PromptHandlers&) = delete;
    PromptHandlers& operator=(const PromptHandlers&) = delete;

private:
    MessageBoxHandler m_previousBox;
    FileDialogHandler m_previousDialog;
};

// A fixture derives from it; the handlers are in place for the fixture's whole life.
class RecordedPrompts {
protected:
    std::vector<Shown> shown;
    std::vector<FileDialogRequest> requests;
    int answer = IDOK;               // what every message box answers
    FileDialogResult dialogAnswer;  // what every file dialog answers

private:
    PromptHandlers m_handlers{[this](const CString& text, UINT type) {
                                  shown.push_back({text, type});
                                  return answer;
                              },
                              [this](const FileDialogRequest& r) {
                                  requests.push_back(r);
                                  return dialogAnswer;
                              }};
};

}  // namespace zebtest
