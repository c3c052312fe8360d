// Every message box and file dialog of a test recorded and answered as the
// test says. A fixture derives from it; the handlers are in place for the
// fixture's whole life and the previous ones come back after it.
#pragma once

#include <vector>

#include "platform/framework/Prompt.h"

namespace zebtest {

struct Shown {
    CString text;
    UINT type;
};

class RecordedPrompts {
protected:
    RecordedPrompts()
        : m_previousBox(SetMessageBoxHandler([this](const CString& text, UINT type) {
              shown.push_back({text, type});
              return answer;
          })),
          m_previousDialog(SetFileDialogHandler([this](const FileDialogRequest& r) {
              requests.push_back(r);
              return dialogAnswer;
          })) {}
    ~RecordedPrompts() {
        SetMessageBoxHandler(m_previousBox);
        SetFileDialogHandler(m_previousDialog);
    }
    RecordedPrompts(const RecordedPrompts&) = delete;
    RecordedPrompts& operator=(const RecordedPrompts&) = delete;

    std::vector<Shown> shown;
    std::vector<FileDialogRequest> requests;
    int answer = IDOK;                // what every message box answers
    FileDialogResult dialogAnswer;   // what every file dialog answers

private:
    MessageBoxHandler m_previousBox;
    FileDialogHandler m_previousDialog;
};

}  // namespace zebtest
