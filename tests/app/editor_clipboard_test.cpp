// Cut, copy and paste in the running editor on the system clipboard: the
// Edit menu's items, the keys Ctrl+X, Ctrl+C and Ctrl+V in the window, and
// another program changing the clipboard in between; several entries at once,
// chosen with Ctrl+click, to the very bytes of the saved file.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QtTest/QTest>

#include "platform/desktop/BitmapTransfer.h"
#include "platform/framework/Clipboard.h"
#include "platform/qt/QtClipboard.h"
#include "tests/support/editor_app.h"
#include "tests/support/library_file_builder.h"

using namespace zebtest;

namespace {

class EditorClipboard : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        InstallQtClipboard();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        EditorTest::TearDown();
    }
    // Which of Cut, Copy and Paste the Edit menu offers, as "XCV" with "-" for a disabled one.
    std::string EditItems() {
        QMenu* edit = editor.OpenPopup(1);
        std::string s;
        s += Editor::ActionFor(edit, ID_EDIT_CUT)->isEnabled() ? 'X' : '-';
        s += Editor::ActionFor(edit, ID_EDIT_COPY)->isEnabled() ? 'C' : '-';
        s += Editor::ActionFor(edit, ID_EDIT_PASTE)->isEnabled() ? 'V' : '-';
        emit edit->aboutToHide();
        return s;
    }
    void Ctrl(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(editor.ViewWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(editor.ViewWidget(), &release);
        ProcessEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(editor.ViewWidget(), key, mods);
        ProcessEvents();
    }
    // Entry k pressed near its top left corner.
    void Press(int k, Qt::KeyboardModifiers mods = {}) {
        const StripRect r = editor.View().GetStripLayout().GetEntryRect(k);
        QTest::mouseClick(editor.Viewport(), Qt::LeftButton, mods, QPoint(int(r.left) + 1, int(r.top) + 1), 500);
        ProcessEvents();
    }
    // The library of these entries (LibraryBytes) as a file, opened in the editor.
    std::filesystem::path Open(const std::vector<EntrySpec>& entries, const std::string& name) {
        const std::filesystem::path path = editor.Folder() / name;
        WriteFile(path, LibraryBytes(entries));
        prompts.AnswerFile(path.string());
        editor.Frame().OnMenuCommand(ID_FILE_OPEN);
        ProcessEvents();
        return path;
    }
    // Ctrl+S, and what it wrote.
    Bytes Saved(const std::filesystem::path& path) {
        editor.Doc().SetModifiedFlag(TRUE);  // so that Save writes even an unchanged library
        Key(Qt::Key_S);
        return ReadFile(path);
    }
};

// Four entries of their own sizes and colours, named A to D by their fill.
const EntrySpec A{4, 3, 1}, B{5, 2, 2}, C{2, 6, 3}, D{3, 3, 4};

TEST_F(EditorClipboard, EditMenuFollowsSelectionAndClipboard) {
    editor.AddEntries(ABC());
    EXPECT_EQ(EditItems(), "---");
    editor.View().m_nSelected = 1;
    EXPECT_EQ(EditItems(), "XC-");

    QAction* copy = Editor::ActionFor(editor.OpenPopup(1), ID_EDIT_COPY);
    copy->trigger();
    ProcessEvents();
    EXPECT_EQ(EditItems(), "XCV");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));

    QGuiApplication::clipboard()->setText("another program's text");
    EXPECT_EQ(EditItems(), "XC-") << "paste follows the clipboard";
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(12, 34, 56));
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_EQ(EditItems(), "XCV");
}

TEST_F(EditorClipboard, KeysInTheWindow) {
    editor.AddEntries(ABC());
    Ctrl(Qt::Key_X);
    Ctrl(Qt::Key_C);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(Order(editor.Doc()), "ABC") << "nothing selected, nothing on the clipboard";
    EXPECT_FALSE(editor.Doc().IsModified());

    editor.View().m_nSelected = 0;
    Ctrl(Qt::Key_X);
    EXPECT_EQ(Order(editor.Doc()), "BC");
    EXPECT_EQ(editor.View().m_nSelected, -1);
    Ctrl(Qt::Key_V);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(Order(editor.Doc()), "BCAA");
    EXPECT_EQ(editor.View().GetTotalSize().cx, 26 + 74 + 42 + 42);
    EXPECT_TRUE(editor.Doc().IsModified());
}

// Another program's PNG is read by the import's reader: what it refuses, a
// paste refuses with the import's message, and the library stays as it was.
TEST_F(EditorClipboard, AnUnreadablePngIsReportedAndChangesNothing) {
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    for (const QByteArray& png : {signature + "not a PNG at all", signature}) {
        editor.AddEntries(ABC());
        editor.Doc().SetModifiedFlag(FALSE);
        auto* mime = new QMimeData;
        mime->setData("image/png", png);
        QGuiApplication::clipboard()->setMimeData(mime);
        prompts.AnswerBox(IDOK);
        Ctrl(Qt::Key_V);
        ASSERT_EQ(prompts.asked.size(), 1u);
        // The message, then the reader's reason on a second line.
        const CString& text = prompts.asked.back().text;
        EXPECT_EQ(text.rfind("The clipboard's image has a bad format.\n", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("The clipboard's image has a bad format.\n").size()) << text;
        EXPECT_EQ(Order(editor.Doc()), "ABC");
        EXPECT_FALSE(editor.Doc().IsModified());
        prompts.asked.clear();
        editor.Reset();
    }
}

// Ctrl+click two, Ctrl+C, Ctrl+V: both come at the end, in their order, as
// one undo step; Ctrl+S then writes exactly the library of those entries.
TEST_F(EditorClipboard, CopyOfTwoPastesBothAtTheEnd) {
    const std::filesystem::path path = Open({A, B, C, D}, "copy-two.zeb");
    const Bytes original = ReadFile(path);
    Press(3);
    Press(1, Qt::ControlModifier);
    EXPECT_EQ(EditItems(), "XC-") << "cut and copy take several";
    Key(Qt::Key_C);
    EXPECT_EQ(editor.View().GetSelection(), (std::vector<int>{1, 3})) << "copy keeps the selection";
    EXPECT_FALSE(editor.Doc().IsModified());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(transfer::kEntriesMimeType));

    Key(Qt::Key_V);
    EXPECT_EQ(Order(editor.Doc()), "ABCDBD");
    EXPECT_TRUE(editor.View().GetSelection().empty()) << "as after a paste of one";
    EXPECT_TRUE(editor.View().m_moreSelected.empty());
    EXPECT_EQ(Saved(path), LibraryBytes({A, B, C, D, B, D}));

    Key(Qt::Key_Z);
    EXPECT_EQ(Order(editor.Doc()), "ABCD") << "one step";
    EXPECT_EQ(Saved(path), original);
    EXPECT_TRUE(prompts.asked.empty());
}

// Cut of several takes them all to the clipboard in one undo step: Ctrl+Z
// gives back the file's very bytes, and a paste brings them to the end.
TEST_F(EditorClipboard, CutOfSeveralUndoesToTheFile) {
    const std::filesystem::path path = Open({A, B, C, D}, "cut-three.zeb");
    const Bytes original = ReadFile(path);
    Press(0);
    Press(2, Qt::ControlModifier);
    Press(3, Qt::ControlModifier);
    Key(Qt::Key_X);
    EXPECT_EQ(Order(editor.Doc()), "B");
    EXPECT_TRUE(editor.View().GetSelection().empty());
    EXPECT_EQ(Saved(path), LibraryBytes({B}));

    Key(Qt::Key_Z);
    EXPECT_EQ(Saved(path), original);
    Key(Qt::Key_V);
    EXPECT_EQ(Saved(path), LibraryBytes({A, B, C, D, A, C, D}));

    // Select All, cut, paste: the library as it was, in one step each.
    Key(Qt::Key_A);
    Key(Qt::Key_X);
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 0);
    Key(Qt::Key_V);
    EXPECT_EQ(Saved(path), LibraryBytes({A, B, C, D, A, C, D}));
    Key(Qt::Key_Z);
    Key(Qt::Key_Z);
    Key(Qt::Key_Z);
    EXPECT_EQ(Saved(path), original);
}

// Malformed entries from another editor are refused with the clipboard's
// message and the reason; the library stays as it was.
TEST_F(EditorClipboard, AMalformedListIsReportedAndChangesNothing) {
    editor.AddEntries(ABC());
    std::vector<std::uint8_t> list{'Z', 'B', 'M', 'L', 1, 0, 2, 0};  // two entries claimed
    list.resize(list.size() + 1024, 0);
    list.insert(list.end(), {1, 0, 1, 0, 9, 0});  // the one there is
    auto* mime = new QMimeData;
    mime->setData(transfer::kEntriesMimeType, QByteArray(reinterpret_cast<const char*>(list.data()), qsizetype(list.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(EditItems(), "--V");
    prompts.AnswerBox(IDOK);
    Key(Qt::Key_V);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "The clipboard's image has a bad format.\nEntry 2 of 2 is cut short.");
    EXPECT_EQ(Order(editor.Doc()), "ABC");
    EXPECT_FALSE(editor.Doc().IsModified());
}

// A paste of several that the library has no room for is refused whole, with a message.
TEST_F(EditorClipboard, SeveralThatDoNotFitAreRefusedWhole) {
    editor.AddEntries({{4, 4}, {2, 2}});
    Key(Qt::Key_A);
    Key(Qt::Key_C);
    editor.AddEntries(std::vector<gdi::SIZE>(CZEBkitDoc::kMaxEntries - 3, gdi::SIZE{1, 1}));
    prompts.AnswerBox(IDOK);
    Key(Qt::Key_V);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text,
              "The library has room for 1 more entry, the clipboard holds 2. Nothing was changed.");
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), CZEBkitDoc::kMaxEntries - 1);
    EXPECT_FALSE(editor.Doc().IsModified());
    editor.Reset();
}

}  // namespace
