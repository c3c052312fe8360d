/*
 * Drives a frame, view and document through what a user does: menu commands, accelerator keys,
 * opening menus, status prompts, opening files, exit and a mouse press. Tests that need a document
 * begin with StartNew(); the failing-frame test goes without it, as it expects no main window at
 * the end. Handlers leave their names in Log(), message boxes are recorded in shown and take their
 * reply from answer, and file dialogs are recorded in requests. Accelerators and triggered menu
 * items are posted, so those tests flush posted events before they check a result.
 */
#include <QAbstractScrollArea>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "framework_fixture.h"

namespace fwtest {
namespace {

TEST_F(FrameworkGui, CommandsTakeTheRouteViewDocumentFrameApplication) {
    StartNew();
    // The last two ids have more than one possible handler, and the expected name is the one
    // earliest on the route: the view for ID_EVERYWHERE, the document for ID_DOC_AND_APP.
    const std::pair<UINT, const char*> cases[] = {
        {ID_BY_VIEW, "view"},          {ID_BY_DOC, "doc"},
        {ID_BY_FRAME, "frame"},        {ID_BY_APP, "app"},
        {ID_EVERYWHERE, "view everywhere"}, {ID_DOC_AND_APP, "doc everywhere"},
    };
    for (auto [id, who] : cases) {
        Log().clear();
        EXPECT_TRUE(Frame()->OnMenuCommand(id));
        // Comparing the whole log, not just its first entry, also shows that routing stops at the
        // first handler; a second one would add another name.
        EXPECT_EQ(Log(), std::vector<std::string>{who}) << id;
    }
    Log().clear();
    EXPECT_FALSE(Frame()->OnMenuCommand(ID_NOBODY));
    EXPECT_TRUE(Log().empty());
}

TEST_F(FrameworkGui, DisabledAcceleratorIsDropped) {
    StartNew();
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(ViewWidget(), &event);
        QCoreApplication::sendPostedEvents();  // accelerators run from the event loop
    };
    View()->cutEnabled = false;
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(Log().empty());
    View()->cutEnabled = true;
    // The log is not cleared after the disabled press, so a command that was merely delayed would
    // show up here as a second "cut".
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Log(), std::vector<std::string>{"cut"});

    // An accelerator nobody handles does nothing; other keys reach the view.
    Log().clear();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Log().empty());
    // Qt::Key_Delete reaches the view as 46, the Windows virtual-key code VK_DELETE (0x2E), not as
    // Qt's own key value.
    press(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(Log(), std::vector<std::string>{"key 46"});
}

TEST_F(FrameworkGui, PopupItemsTakeTheirStateWhenTheMenuOpens) {
    StartNew();
    QList<QMenu*> menus;
    for (QAction* a : FrameWidget()->menuBar()->actions())
        if (a->menu()) menus.push_back(a->menu());
    ASSERT_EQ(menus.size(), 3);
    auto actionsOf = [](QMenu* menu) {
        // Emitting the signal by hand runs the state update of an opening menu without popping one
        // up, which would need a user to close it.
        emit menu->aboutToShow();
        QList<QAction*> items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items.push_back(a);
        return items;
    };

    QList<QAction*> file = actionsOf(menus[0]);
    ASSERT_EQ(file.size(), 4);
    EXPECT_EQ(file[0]->text(), "&New\tCtrl+N");
    EXPECT_TRUE(file[0]->isEnabled());   // the application handles it
    EXPECT_TRUE(file[1]->isEnabled());   // the document's base handles Save
    EXPECT_FALSE(file[2]->isEnabled());  // nobody handles the recent-file anchor
    EXPECT_TRUE(file[3]->isEnabled());   // Exit: the application's base

    View()->cutEnabled = false;
    QList<QAction*> edit = actionsOf(menus[1]);
    EXPECT_FALSE(edit[0]->isEnabled());  // Undo: no handler anywhere
    EXPECT_FALSE(edit[1]->isEnabled());  // Cut: its enabling handler says no
    View()->cutEnabled = true;
    // A changed cutEnabled shows in the item only after the menu opens again, hence the second
    // call.
    edit = actionsOf(menus[1]);
    EXPECT_TRUE(edit[1]->isEnabled());

    QList<QAction*> view = actionsOf(menus[2]);
    EXPECT_TRUE(view[0]->isChecked());
    view[0]->trigger();
    QCoreApplication::sendPostedEvents();  // menu commands run from the event loop
    EXPECT_FALSE(Frame()->m_wndStatusBar.IsWindowVisible());
    // Hiding has to reach the implementation object as well; the window's own flag alone would
    // leave the bar on screen.
    EXPECT_TRUE(Frame()->m_wndStatusBar.GetImpl() && !Frame()->m_wndStatusBar.GetImpl()->IsVisible());
    view = actionsOf(menus[2]);
    EXPECT_FALSE(view[0]->isChecked());
    view[0]->trigger();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Frame()->m_wndStatusBar.IsWindowVisible());
}

TEST_F(FrameworkGui, StatusBarShowsPromptsAndReady) {
    StartNew();
    CStatusBar& bar = Frame()->m_wndStatusBar;
    EXPECT_EQ(bar.GetPaneText(0), "Ready");
    QMenu* file = FrameWidget()->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    // hover() emits the action's hovered signal, the same one a mouse over the item gives.
    file->actions()[0]->hover();
    EXPECT_EQ(bar.GetPaneText(0), "Create a new document");
    // value(0) yields a null pointer when there is no label, so the assertion below catches that
    // case before the text is read.
    auto* label = FrameWidget()->statusBar()->findChildren<QLabel*>().value(0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Create a new document");
    file->actions()[1]->hover();  // Save has no string
    EXPECT_EQ(bar.GetPaneText(0), "");
    emit file->aboutToHide();
    EXPECT_EQ(bar.GetPaneText(0), "Ready");

    // Lock keys: blank while off, their names while on.
    Frame()->OnIdle();
    EXPECT_EQ(bar.GetPaneText(1), "");
    // Replaces the real keyboard state: Caps Lock reads as on and other keys as off, so pane 1
    // fills while pane 2 stays blank whatever the machine's keys are. The panes change at the next
    // OnIdle().
    backend->SetLockKeyProbe([](UINT vk) { return vk == VK_CAPITAL; });
    Frame()->OnIdle();
    EXPECT_EQ(bar.GetPaneText(1), "CAP");
    EXPECT_EQ(bar.GetPaneText(2), "");
    backend->SetLockKeyProbe(nullptr);
}

TEST_F(FrameworkGui, TemplateReusesItsObjectsAndTitlesTheCaption) {
    StartNew();
    // These pointers are kept to compare after the file is opened: a single-document template must
    // refill the same three objects, not make new ones.
    CDocument* doc = Doc();
    CFrameWnd* frame = Frame();
    CView* view = View();
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_EQ(FrameWidget()->windowTitle(), "Untitled - ZEBedit ");
    EXPECT_EQ(View()->initialUpdates, 1);

    const std::string path = ::testing::TempDir() + "fw_caption.zeb";
    {
        // The inner scope ends the life of the file object, and so its hold on the file, before
        // the document opens the same path.
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.Write("abc", 3);
    }
    ASSERT_EQ(app->OpenDocumentFile(path), doc);
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(View(), view);
    EXPECT_EQ(Doc()->text, "abc");
    EXPECT_EQ(View()->initialUpdates, 2);
    EXPECT_EQ(FrameWidget()->windowTitle(), "fw_caption.zeb - ZEBedit ");

    // The same file by another spelling of its path: no save query, nothing read again.
    Log().clear();
    // With the flag set, a real reopening would ask about saving. No message and an empty log show
    // that the path is recognised before that question.
    doc->SetModifiedFlag(TRUE);
    const CString other = ::testing::TempDir() + "./fw_caption.zeb";
    EXPECT_EQ(app->OpenDocumentFile(other), doc);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Log().empty());

    // A file that cannot be opened leaves the library and its flag.
    answer = IDNO;
    EXPECT_EQ(app->OpenDocumentFile(path + ".missing"), nullptr);
    // The order matters: the save question comes first, then the failure. Answering No must not
    // discard the contents early, so "abc" and the modified flag are still there when the open
    // fails.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Save changes to fw_caption.zeb?");
    EXPECT_EQ(shown[1].text, path + ".missing was not found.");
    EXPECT_EQ(Doc()->text, "abc");
    EXPECT_TRUE(Doc()->IsModified());
    std::remove(path.c_str());
}

TEST_F(FrameworkGui, OpenCommandAsksWithTheTemplatesFilters) {
    StartNew();
    app->OnFileOpen();
    ASSERT_EQ(requests.size(), 1u);
    const FileDialogRequest& r = requests[0];
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.title, "Open");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0], (std::pair<CString, CString>{"ZEBkit Files (*.zeb)", "*.zeb"}));
    EXPECT_EQ(r.filters[1], (std::pair<CString, CString>{"All Files (*.*)", "*.*"}));
    EXPECT_EQ(r.selectedFilter, 0);
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_TRUE(r.hideReadOnly);

    Doc()->SetModifiedFlag(TRUE);
    answer = IDYES;
    Frame()->OnMenuCommand(ID_FILE_NEW);  // Yes, then Save As is cancelled: nothing changes
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].title, "Save As");
    // The extension comes without the dot or the star of the filter "*.zeb".
    EXPECT_EQ(requests[1].defaultExtension, "zeb");
    EXPECT_EQ(requests[1].filters[0].first, "ZEBkit Files (*.zeb)");
    EXPECT_TRUE(Doc()->IsModified());
}

// A frame whose creation fails. It carries its own class information because the template makes
// its frame from a CRuntimeClass, not from a C++ type.
class FailingFrame : public CFrameWnd {
public:
    static const CRuntimeClass* GetThisClass() { return DynamicClass<FailingFrame, CFrameWnd>("FailingFrame"); }
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    // A result of -1 from the create handler makes the window's creation fail.
    int OnCreate(CREATESTRUCT*) { return -1; }
};
// Chaining to the CFrameWnd map keeps the base handlers reachable for messages that this class
// does not list.
const MessageMap FailingFrame::messageMap{&CFrameWnd::messageMap, {OnWmCreate(&FailingFrame::OnCreate)}};

TEST_F(FrameworkGui, FrameThatFailsReportsAndLeavesNothing) {
    CSingleDocTemplate failing(IDR_TEST, TestDoc::GetThisClass(), FailingFrame::GetThisClass(),
                               TestView::GetThisClass());
    // An empty path asks for a new document, so the failure is reported as that of an empty
    // document and not of a file.
    EXPECT_EQ(failing.OpenDocumentFile(CString()), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Failed to create empty document.");
    EXPECT_EQ(failing.GetOnlyDocument(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(FrameworkGui, ExitAsksAndClosesTheFrame) {
    StartNew();
    Doc()->SetModifiedFlag(TRUE);
    answer = IDCANCEL;
    Frame()->OnMenuCommand(ID_APP_EXIT);
    EXPECT_TRUE(Frame()->IsWindow());
    answer = IDNO;
    // Gives the document some text so that the empty string at the end proves it was cleared; the
    // Cancel round before must leave the window open.
    Doc()->text = "something";
    Frame()->OnMenuCommand(ID_APP_EXIT);
    EXPECT_FALSE(Frame()->IsWindow());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(Doc()->text, "");  // closed: DeleteContents ran
}

TEST_F(FrameworkGui, MouseReachesTheViewInClientCoordinates) {
    StartNew();
    QWidget* viewport = static_cast<QAbstractScrollArea*>(ViewWidget())->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event goes to the viewport, whose origin is the client area's, so (12, 7) must arrive
    // unchanged.
    QApplication::sendEvent(viewport, &press);
    EXPECT_EQ(Log(), std::vector<std::string>{"down 12,7"});
}

}  // namespace
}  // namespace fwtest
