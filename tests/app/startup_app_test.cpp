// The start-up pieces inside the running editor: the recent-file list and its
// menu items, dropped files, execute requests over the real socket, the
// rendering that printing uses, and the X keyboard's lock keys.
#include <QDialog>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/desktop/RecentFileList.h"
#include "platform/framework/ShellServices.h"
#include "platform/qt/IpcService.h"
#include "platform/qt/QtPrinting.h"
#include "platform/qt/X11LockKeys.h"
#include "tests/support/editor_app.h"
#include "tests/support/file_drop.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

class StartupApp : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_NE(theApp.m_pRecentFileList, nullptr);
        ClearRecent();
    }
    void TearDown() override {
        ClearRecent();  // the editor's other tests expect the bare "Recent File" item
        EditorTest::TearDown();
    }
    static void ClearRecent() {
        while (!theApp.m_pRecentFileList->IsEmpty()) theApp.m_pRecentFileList->Remove(0);
    }
    static std::vector<std::string> Recent() {
        std::vector<std::string> names;
        for (int i = 0; i < theApp.m_pRecentFileList->GetSize(); ++i)
            if (!(*theApp.m_pRecentFileList)[i].empty()) names.push_back((*theApp.m_pRecentFileList)[i]);
        return names;
    }
    std::string Library(const std::string& name) {
        const fs::path path = editor.Folder() / name;
        zebtest::WriteFile(path, zebtest::LibraryBytes({{12, 8, 1}, {6, 14, 2}}));
        return path.string();
    }
    // The recent-file items of the File menu after it opened: text and grey state.
    std::vector<std::pair<std::string, bool>> RecentItems() {
        editor.OpenPopup(0);
        emit editor.Popup(0)->aboutToHide();
        std::vector<std::pair<std::string, bool>> items;
        CMenu* file = editor.Frame().GetMenu()->GetSubMenu(0);
        for (const CMenu::Item& item : file->Items())
            if (item.id >= ID_FILE_MRU_FILE1 && item.id <= ID_FILE_MRU_FILE16)
                items.emplace_back(item.text, (item.flags & MF_GRAYED) != 0);
        return items;
    }
};

TEST_F(StartupApp, RecentFilesKeepTheLastFourMostRecentFirst) {
    std::vector<std::string> libs;
    for (const char* name : {"a.zeb", "b.zeb", "c.zeb", "d.zeb", "e.zeb"}) {
        libs.push_back(Library(name));
        ASSERT_NE(theApp.OpenDocumentFile(libs.back()), nullptr);
    }
    EXPECT_EQ(Recent(), (std::vector<std::string>{libs[4], libs[3], libs[2], libs[1]}));

    // Entry 3 chosen from the menu moves to the top; the others keep their order.
    editor.Frame().OnMenuCommand(ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(editor.Doc().GetPathName(), libs[2]);
    EXPECT_EQ(Recent(), (std::vector<std::string>{libs[2], libs[4], libs[3], libs[1]}));

    // A path in other case is another file: a new entry, the last falls out.
    std::string upper = libs[3];
    upper.replace(upper.size() - 5, 1, "D");
    theApp.AddToRecentFileList(upper);
    EXPECT_EQ(Recent(), (std::vector<std::string>{upper, libs[2], libs[4], libs[3]}));

    // Save As puts the new name at the top.
    const std::string saved = (editor.Folder() / "saved.zeb").string();
    prompts.AnswerFile(saved);
    editor.Frame().OnMenuCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(Recent().front(), saved);
}

// Names differing in case are different files here: the other one opens.
TEST_F(StartupApp, OpenOfANameInOtherCaseOpensThatFile) {
    const std::string lib = Library("Open.zeb");
    std::string other = lib;
    other.replace(other.size() - 8, 4, "OPEN");
    zebtest::WriteFile(other, zebtest::LibraryBytes({{4, 4, 3}}));
    ASSERT_NE(theApp.OpenDocumentFile(lib), nullptr);
    ASSERT_NE(theApp.OpenDocumentFile(other), nullptr);
    EXPECT_EQ(editor.Doc().GetPathName(), other);
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 1);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(Recent(), (std::vector<std::string>{other, lib}));
}

TEST_F(StartupApp, MenuShowsNumberedNamesAndGreyPlaceholderWhenEmpty) {
    EXPECT_EQ(RecentItems(), (std::vector<std::pair<std::string, bool>>{{"Recent File", true}}));

    const fs::path folder = editor.Folder() / "a folder with a rather long name";
    fs::create_directories(folder);
    const std::string far = (folder / "far.zeb").string();
    zebtest::WriteFile(far, zebtest::LibraryBytes({{4, 4, 3}}));
    const std::string near = Library("x&y.zeb");
    ASSERT_NE(theApp.OpenDocumentFile(far), nullptr);
    ASSERT_NE(theApp.OpenDocumentFile(near), nullptr);

    const fs::path before = fs::current_path();
    fs::current_path(editor.Folder());
    const auto items = RecentItems();
    fs::current_path(before);
    ASSERT_EQ(items.size(), 2u);
    // A file of the current folder by its name, "&" doubled; another shortened to 30.
    EXPECT_EQ(items[0], (std::pair<std::string, bool>{"&1 x&&y.zeb", false}));
    EXPECT_EQ(items[1].first, "&2 " + CRecentFileList::AbbreviatePath(far, 30));
    EXPECT_LE(items[1].first.size(), 33u);
    EXPECT_FALSE(items[1].second);

    // Emptied again, the placeholder comes back in place of the items.
    ClearRecent();
    EXPECT_EQ(RecentItems(), (std::vector<std::pair<std::string, bool>>{{"Recent File", true}}));
}

TEST_F(StartupApp, EntryThatFailsToOpenIsRemovedAfterTheUserIsTold) {
    const std::string kept = Library("kept.zeb");
    const std::string gone = (editor.Folder() / "gone.zeb").string();
    theApp.AddToRecentFileList(kept);
    theApp.AddToRecentFileList(gone);
    prompts.AnswerBox(IDOK);
    editor.Frame().OnMenuCommand(ID_FILE_MRU_FILE1);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].text.find(gone), std::string::npos) << prompts.asked[0].text;
    EXPECT_EQ(Recent(), std::vector<std::string>{kept});

    // Cancel at the save query: the file was never tried and its entry stays.
    editor.Doc().SetModifiedFlag(TRUE);
    prompts.AnswerBox(IDCANCEL);
    editor.Frame().OnMenuCommand(ID_FILE_MRU_FILE1);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].text, "Save changes to Untitled?");
    EXPECT_EQ(Recent(), std::vector<std::string>{kept});
    EXPECT_TRUE(editor.Doc().GetPathName().empty());
}

TEST_F(StartupApp, DroppedFilesOpenInTurnAndTheLastStays) {
    ASSERT_TRUE(editor.Window()->acceptDrops());
    const std::string a = Library("drop-a.zeb"), b = Library("drop-b.zeb"), c = Library("drop-c.zeb");
    DropFileUrls(editor.Window(), {a, b, c});
    EXPECT_EQ(editor.Doc().GetPathName(), c);
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 2);
    EXPECT_EQ(Recent(), (std::vector<std::string>{c, b, a}));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(StartupApp, CancelAtTheSaveQuerySkipsOnlyThatDroppedFile) {
    const std::string a = Library("skip-a.zeb"), b = Library("skip-b.zeb");
    editor.Doc().SetModifiedFlag(TRUE);
    prompts.AnswerBox(IDCANCEL);  // for a
    prompts.AnswerBox(IDNO);      // for b
    DropFileUrls(editor.Window(), {a, b});
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(editor.Doc().GetPathName(), b);
    EXPECT_EQ(Recent(), std::vector<std::string>{b});
}

// Sends one request from another thread, as a second program would, while
// this thread runs the editor's events.
bool SendFromOutside(const std::string& command) {
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread client([&] {
        sent = ipc::SendDdeCommand(command, "zebkit", 5000);
        done = true;
    });
    while (!done) ProcessEvents();
    client.join();
    ProcessEvents();
    return sent;
}

TEST_F(StartupApp, OpenRequestShowsTheWindowAndOpensThePath) {
    ASSERT_NE(AfxGetShellServices(), nullptr);
    const std::string lib = Library("requested.zeb");
    editor.Frame().ShowWindow(SW_HIDE);
    ASSERT_TRUE(SendFromOutside("[open(\"" + lib + "\")]"));
    EXPECT_EQ(editor.Doc().GetPathName(), lib);
    EXPECT_TRUE(editor.Frame().IsWindowVisible());
    EXPECT_TRUE(editor.Window()->isVisible());

    // Ignored: other text (not even answered), and any request while a modal dialog is open.
    const std::string other = Library("other.zeb");
    ASSERT_FALSE(SendFromOutside("[open(\"" + other + "\") ]"));
    EXPECT_EQ(editor.Doc().GetPathName(), lib);
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ProcessEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(SendFromOutside("[open(\"" + other + "\")]"));
    dialog.hide();
    EXPECT_EQ(editor.Doc().GetPathName(), lib);
    EXPECT_TRUE(prompts.asked.empty());
}

// A print request closes the library it names once printed; when that is
// the open library with unsaved changes, the save query comes first, and
// Cancel refuses the request: nothing printed, nothing closed.
TEST_F(StartupApp, PrintRequestForTheChangedLibraryAsksFirst) {
    const std::string lib = Library("changed.zeb");
    ASSERT_NE(theApp.OpenDocumentFile(lib), nullptr);
    editor.AddEntries({{8, 8}});
    editor.Doc().SetModifiedFlag(TRUE);
    for (const std::string& request :
         {"[print(\"" + lib + "\")]", "[printto(\"" + lib + "\",\"" + lib + ".pdf\",\"d\",\"p\")]"}) {
        SCOPED_TRACE(request);
        prompts.asked.clear();
        prompts.AnswerBox(IDCANCEL);
        ASSERT_TRUE(SendFromOutside(request));
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, "Save changes to changed.zeb?");
        ASSERT_NE(theApp.m_pMainWnd, nullptr);
        EXPECT_EQ(editor.Doc().GetPathName(), lib);
        EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
        EXPECT_TRUE(editor.Doc().IsModified());
        EXPECT_FALSE(fs::exists(lib + ".pdf"));
    }
}

TEST_F(StartupApp, PrintedPictureIsTheWholeStripFromItsLeftEnd) {
    editor.AddEntries(ABC());  // A 32 x 20 at 10, B 16 x 40 at 52, C 64 x 8 at 78
    editor.View().ScrollToPosition(POINT{40, 0});  // what the window shows does not matter
    const QImage image = RenderViewImage(editor.View(), 1000, 1000);
    ASSERT_EQ(image.size(), QSize(142, 50));
    auto rgb = [&](int x, int y) { return gdi::DWORD(image.pixel(x, y) & 0xFFFFFF); };
    EXPECT_EQ(rgb(5, 5), kWhite);
    EXPECT_EQ(rgb(10, 10), Slot(1));
    EXPECT_EQ(rgb(41, 29), Slot(1));
    EXPECT_EQ(rgb(42, 10), kWhite);
    EXPECT_EQ(rgb(52, 49), Slot(2));
    EXPECT_EQ(rgb(78, 10), Slot(3));
    EXPECT_EQ(rgb(141, 17), Slot(3));
    EXPECT_EQ(rgb(141, 18), kWhite);
    // Cut at the page: the picture is no larger than asked for.
    EXPECT_EQ(RenderViewImage(editor.View(), 60, 30).size(), QSize(60, 30));
}

}  // namespace

// Lock keys against a real X server (the test script's Xvfb). Xlib is
// included last: its macros would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

TEST(StartupLockKeys, ProbeFollowsTheServersLockedModifiers) {
    const char* display = std::getenv("ZEB_X_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "ZEB_X_DISPLAY names no X server";
    auto keys = X11LockKeys::Open(display);
    ASSERT_NE(keys, nullptr);
    Display* control = XOpenDisplay(display);
    ASSERT_NE(control, nullptr);
    const unsigned numMask = XkbKeysymToModifiers(control, XK_Num_Lock);
    auto lock = [&](unsigned mask, bool on) {
        XkbLockModifiers(control, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(control, False);
    };
    lock(LockMask, true);
    EXPECT_TRUE(keys->IsToggled(VK_CAPITAL));
    EXPECT_FALSE(keys->IsToggled(VK_SCROLL));
    lock(LockMask, false);
    EXPECT_FALSE(keys->IsToggled(VK_CAPITAL));
    if (numMask != 0) {
        lock(numMask, true);
        EXPECT_TRUE(keys->IsToggled(VK_NUMLOCK));
        lock(numMask, false);
        EXPECT_FALSE(keys->IsToggled(VK_NUMLOCK));
    }
    EXPECT_FALSE(keys->IsToggled(0x41));  // not a lock key
    XCloseDisplay(control);
}

}  // namespace
