// Undo and redo in the running editor, driven by real clicks and keys: each
// kind of change on a saved library, taken back and made again; the Edit
// menu's items and prompts; New freeing the history; a long session undone
// to the file it started from; and a paste into a full library.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>

#include <random>

#include "platform/qt/QtClipboard.h"
#include "tests/gui/editor_app_fixture.h"
#include "tests/library/bmp_builder.h"

using namespace editor_test;

namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class EditorUndo : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        InstallQtClipboard();
        QGuiApplication::clipboard()->clear();
        editor.Window()->resize(800, 300);
        ProcessEvents();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EditorTest::TearDown();
    }

    // The library saved as `name` and opened again, so it has its file, its
    // palette, and nothing to undo.
    std::filesystem::path OpenSaved(const std::vector<gdi::SIZE>& sizes, const std::string& name) {
        editor.AddEntries(sizes);
        const std::filesystem::path path = editor.Folder() / name;
        prompts.AnswerFile(path.string());
        editor.Frame().OnMenuCommand(ID_FILE_SAVE_AS);
        editor.Reset();
        prompts.AnswerFile(path.string());
        editor.Frame().OnMenuCommand(ID_FILE_OPEN);
        ProcessEvents();
        EXPECT_FALSE(editor.Doc().IsModified());
        return path;
    }
    void Click(int x, int y) {
        QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(x, y));
        ProcessEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(editor.ViewWidget(), key, modifiers);
        ProcessEvents();
    }
    bool Enabled(UINT id) {
        QMenu* edit = editor.OpenPopup(1);
        const bool on = Editor::ActionFor(edit, id)->isEnabled();
        emit edit->aboutToHide();
        return on;
    }
    // A bitmap file of one colour, the library palette's colour `index`, so
    // that it imports as an entry tagged `index`.
    std::string BitmapOfLibraryColour(int index) {
        gdi::PALETTEENTRY e{};
        gdi::GetPaletteEntries(editor.Doc().m_palette.GetSafeHandle(), gdi::UINT(index), 1, &e);
        bmptest::BmpSpec spec;
        spec.width = 6;
        spec.height = 4;
        spec.clrUsed = 1;
        spec.colours = {{e.peRed, e.peGreen, e.peBlue}};
        spec.pixels = bmptest::Rows8(6, std::vector<bmptest::Bytes>(4, bmptest::Bytes(6, 0)));
        const bmptest::Bytes bytes = bmptest::BuildBmp(spec);
        const std::string path = (editor.Folder() / "import.bmp").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
};

// On A B C saved: the change, Ctrl+Z, Ctrl+Y, Ctrl+Z, with the list, the
// modified flag and the selection after each. An entry is selected before
// every undo, which clears it.
TEST_F(EditorUndo, EachChangeUndoneAndRedoneByKeys) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* after;
    };
    const Case cases[] = {
        {"Delete", [this] { Click(52, 10), Key(Qt::Key_Delete); }, "AC"},
        {"Move", [this] { Click(10, 10), Click(78, 10); }, "BCA"},
        {"Cut", [this] { Click(52, 10), Key(Qt::Key_X, Qt::ControlModifier); }, "AC"},
        {"Paste",
         [this] { Click(78, 10), Key(Qt::Key_C, Qt::ControlModifier), Key(Qt::Key_V, Qt::ControlModifier); },
         "ABCC"},
        {"Import",
         [this] {
             prompts.AnswerFile(BitmapOfLibraryColour(4));
             Key(Qt::Key_I, Qt::ControlModifier);
         },
         "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        OpenSaved(ABC(), std::string("undo-") + c.name + ".zeb");
        const gdi::SIZE extent = editor.View().GetTotalSize();
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));

        c.change();
        EXPECT_EQ(Order(editor.Doc()), c.after);
        EXPECT_TRUE(editor.Doc().IsModified());
        EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
        EXPECT_FALSE(Enabled(ID_EDIT_REDO));

        Click(10, 10);
        ASSERT_EQ(editor.View().m_nSelected, 0);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Order(editor.Doc()), "ABC");
        EXPECT_FALSE(editor.Doc().IsModified());
        EXPECT_EQ(editor.View().m_nSelected, -1);
        EXPECT_EQ(editor.View().GetTotalSize().cx, extent.cx);
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
        EXPECT_TRUE(Enabled(ID_EDIT_REDO));

        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Order(editor.Doc()), c.after);
        EXPECT_TRUE(editor.Doc().IsModified());
        EXPECT_FALSE(Enabled(ID_EDIT_REDO));

        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Order(editor.Doc()), "ABC");
        EXPECT_FALSE(editor.Doc().IsModified());
        EXPECT_TRUE(prompts.asked.empty());
    }
}

// The other ways in: Alt+Backspace, Ctrl+Shift+Z, and Redo chosen in the
// real Edit menu by its mnemonic; the items' prompts; grey when nothing is left.
TEST_F(EditorUndo, MenuItemsAndTheOtherKeys) {
    editor.AddEntries(ABC());
    Click(52, 10);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Order(editor.Doc()), "ABC");
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Order(editor.Doc()), "AC");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Order(editor.Doc()), "ABC");

    QMenu* edit = editor.Popup(1);
    edit->popup(editor.Window()->mapToGlobal(QPoint(40, 20)));
    ProcessEvents();
    QAction* redo = Editor::ActionFor(edit, ID_EDIT_REDO);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->text().toStdString(), "&Redo\tCtrl+Y");
    EXPECT_TRUE(redo->isEnabled());
    redo->hover();
    EXPECT_EQ(editor.PaneZero().toStdString(), "Redo the previously undone action");
    Editor::ActionFor(edit, ID_EDIT_UNDO)->hover();
    EXPECT_EQ(editor.PaneZero().toStdString(), "Undo the last action");
    QTest::keyClick(edit, Qt::Key_R);
    ProcessEvents();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(Order(editor.Doc()), "AC");
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));

    // Nothing left to redo: Ctrl+Y does nothing.
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Order(editor.Doc()), "AC");
}

// New clears the history and frees the bitmaps it kept for undoing.
TEST_F(EditorUndo, NewFreesTheHistory) {
    editor.AddEntries(ABCD());
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    Click(52, 10);
    Key(Qt::Key_Delete);
    Click(10, 10);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Order(editor.Doc()), "CD");
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), live) << "B and A are kept for the undo";

    prompts.AnswerBox(IDNO);
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), live - 4);
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 0);
}

// A hundred changes by clicks and keys (moves, deletions, cuts, pastes of
// what was copied or cut last), then a hundred Ctrl+Z: the library is the file it was, and Ctrl+S writes
// exactly that file's bytes.
TEST_F(EditorUndo, AHundredChangesUndoneGiveBackTheFile) {
    const std::vector<gdi::SIZE> sizes(8, gdi::SIZE{8, 8});
    const std::filesystem::path path = OpenSaved(sizes, "hundred.zeb");
    const auto original = ReadBytes(path);
    auto at = [](int k) { return 10 + 18 * k + 3; };  // inside entry k: all are 8 wide

    std::mt19937 random(100);
    Click(at(0), 12);
    Key(Qt::Key_C, Qt::ControlModifier);
    Click(at(0), 12);
    ASSERT_EQ(editor.View().m_nSelected, -1);
    for (int i = 0; i < 100; ++i) {
        const int n = int(editor.Doc().m_bitmaps.GetSize());
        const int a = int(random() % n), b = (a + 1 + int(random() % (n - 1))) % n;
        const int kind = n < 4 ? 3 : n > 20 ? 1 : int(random() % 4);
        SCOPED_TRACE(i);
        switch (kind) {
        case 0: Click(at(a), 12), Click(at(b), 12); break;
        case 1: Click(at(a), 12), Key(Qt::Key_Delete); break;
        case 2: Click(at(a), 12), Key(Qt::Key_X, Qt::ControlModifier); break;
        default: Key(Qt::Key_V, Qt::ControlModifier); break;
        }
        ASSERT_EQ(editor.Doc().GetHistory().StepCount(), std::size_t(i + 1)) << "one step per change";
    }
    for (int i = 0; i < 100; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(editor.Doc().IsModified());
    editor.Doc().SetModifiedFlag(TRUE);  // so that Save writes the file again
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor.Doc().IsModified());
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_TRUE(prompts.asked.empty());
}

// A library of 65535 entries refuses the paste that would make one more,
// with a message, and is left as it was.
TEST_F(EditorUndo, PasteIntoAFullLibraryIsRefused) {
    editor.AddEntries({{4, 4}});
    Click(11, 11);
    Key(Qt::Key_C, Qt::ControlModifier);
    editor.AddEntries(std::vector<gdi::SIZE>(CZEBkitDoc::kMaxEntries - 1, gdi::SIZE{1, 1}));
    prompts.AnswerBox(IDOK);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "The library is full (65535 entries). Nothing was changed.");
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), CZEBkitDoc::kMaxEntries);
    EXPECT_FALSE(editor.Doc().IsModified());
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    editor.Reset();
}

}  // namespace
