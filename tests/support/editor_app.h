// The whole editor on Qt's offscreen platform, started once per test program
// as `zebkit` with no arguments starts it, with scripted answers for the
// message boxes and file dialogs (or the real Qt ones where a test asks).
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QAbstractScrollArea>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/MainFrame.h"
#include "app/ZEBkitApp.h"
#include "platform/desktop/RecentFileList.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Prompt.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtWindows.h"
#include "tests/support/private_runtime.h"
#include "tests/support/recorded_prompts.h"
#include "tests/support/strip_view.h"
#include "tests/support/temp_folder.h"

namespace zebtest {

inline void ProcessEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Answers AfxMessageBox and AfxFileDialog from queues, and remembers what was
// asked; a prompt with no answer queued fails the test.
class ScriptedPrompts {
public:
    using Asked = Shown;

    void AnswerBox(int answer) { boxAnswers.push_back(answer); }
    void AnswerFile(const CString& path) { fileAnswers.push_back(FileDialogResult{true, {path}}); }
    void CancelFile() { fileAnswers.push_back(FileDialogResult{}); }

    std::deque<int> boxAnswers;
    std::deque<FileDialogResult> fileAnswers;
    std::vector<Asked> asked;
    std::vector<FileDialogRequest> requests;

private:
    PromptHandlers m_handlers{[this](const CString& text, UINT type) {
                                  asked.push_back({text, type});
                                  if (boxAnswers.empty()) {
                                      ADD_FAILURE() << "unexpected message box: " << text;
                                      return int(IDCANCEL);
                                  }
                                  const int answer = boxAnswers.front();
                                  boxAnswers.pop_front();
                                  return answer;
                              },
                              [this](const FileDialogRequest& request) {
                                  requests.push_back(request);
                                  if (fileAnswers.empty()) {
                                      ADD_FAILURE() << "unexpected file dialog: " << request.title;
                                      return FileDialogResult{};
                                  }
                                  FileDialogResult answer = fileAnswers.front();
                                  fileAnswers.pop_front();
                                  return answer;
                              }};
};

// Runs act on the modal widget once one of class T is up (a dialog opened by
// what the caller does next); gives up after a few seconds.
template <class T = QWidget>
void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a loaded machine is slow to show dialogs
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
            // Whatever is modal instead is closed, so the test fails instead of hanging.
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
        }
    });
    timer->start(10);
}

class Editor {
public:
    static Editor& Get() {
        static Editor editor;
        return editor;
    }

    CMainFrame& Frame() { return *static_cast<CMainFrame*>(theApp.m_pMainWnd); }
    CZEBkitView& View() { return *static_cast<CZEBkitView*>(Frame().GetActiveView()); }
    CZEBkitDoc& Doc() { return *View().GetDocument(); }
    QMainWindow* Window() { return qobject_cast<QMainWindow*>(WidgetOf(Frame().GetImpl())); }
    QAbstractScrollArea* ViewWidget() { return qobject_cast<QAbstractScrollArea*>(WidgetOf(View().GetImpl())); }
    QWidget* Viewport() { return ViewWidget()->viewport(); }
    const std::filesystem::path& Folder() const { return m_folder; }

    QMenu* Popup(int index) { return Window()->menuBar()->actions().at(index)->menu(); }
    // Opens the popup as the user would: its items take their states, then its actions are rebuilt.
    QMenu* OpenPopup(int index) {
        QMenu* menu = Popup(index);
        emit menu->aboutToShow();
        return menu;
    }
    static QAction* ActionFor(QMenu* menu, UINT id) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toUInt() == id) return a;
        return nullptr;
    }
    // Chooses item id of popup index as the user would, when it is there and
    // enabled (answers whether it was); the command runs from the event loop.
    bool Choose(int index, UINT id) {
        QMenu* menu = OpenPopup(index);
        QAction* item = ActionFor(menu, id);
        const bool enabled = item && item->isEnabled();
        if (enabled) {
            item->trigger();
            QCoreApplication::sendPostedEvents();
            ProcessEvents();
        }
        emit menu->aboutToHide();
        return enabled;
    }
    // The message line, as the window shows it.
    QString PaneZero() {
        const auto labels = Window()->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        return labels.isEmpty() ? QString() : labels.front()->text();
    }

    // A new, empty library with nothing selected, asking nothing.
    void Reset() {
        if (CRecentFileList* list = theApp.m_pRecentFileList.get())
            while (!list->IsEmpty()) list->Remove(0);
        Doc().SetModifiedFlag(FALSE);
        theApp.OnFileNew();
        View().m_nSelected = -1;
        Frame().ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(Window());  // keyboard focus needs an active window
        if (!Frame().m_wndStatusBar.IsWindowVisible()) Frame().OnMenuCommand(ID_VIEW_STATUS_BAR);
        ProcessEvents();
    }
    // Appends entries as an import would, then marks the library unchanged.
    void AddEntries(const std::vector<gdi::SIZE>& sizes) {
        for (std::size_t k = 0; k < sizes.size(); ++k)
            Doc().AddBitmap(MakeSolidEntry(sizes[k].cx, sizes[k].cy, gdi::BYTE(Doc().m_bitmaps.GetSize() + 1)));
        Doc().UpdateAllViews(nullptr);
        Doc().SetModifiedFlag(FALSE);
        ProcessEvents();
    }

private:
    Editor() {
        // A private home: nothing the editor writes reaches the user's own.
        m_folder = MakeTempFolder("zebedit");
        setenv("HOME", m_folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_folder / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder / ".local/share").c_str(), 1);
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        EnsureQtBackend();
        theApp.m_argv = {"zebkit"};
        if (theApp.m_pszAppName.empty()) theApp.m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
        started = theApp.InitInstance() != FALSE;
        ProcessEvents();
    }

public:
    bool started = false;

private:
    std::filesystem::path m_folder;
};

// The editor's windows go while Qt is still whole, before the program's statics do.
class EditorShutdown : public testing::Environment {
public:
    void TearDown() override {
        if (!theApp.m_pMainWnd) return;
        theApp.DeleteTemplates();
        ProcessEvents();
    }
};
inline testing::Environment* const kEditorShutdown = testing::AddGlobalTestEnvironment(new EditorShutdown);

class EditorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.started);
        ASSERT_NE(theApp.m_pMainWnd, nullptr);
        editor.Reset();
    }
    void TearDown() override {
        // A test that failed before the window was up has no library to reset.
        if (theApp.m_pMainWnd) editor.Doc().SetModifiedFlag(FALSE);  // so that the next test's New asks nothing
    }
    Editor& editor = Editor::Get();
    ScriptedPrompts prompts;
};

}  // namespace zebtest
