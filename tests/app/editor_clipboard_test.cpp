// Cut, copy and paste in the running editor on the system clipboard: the
// Edit menu's items, the keys Ctrl+X, Ctrl+C and Ctrl+V in the window, and
// another program changing the clipboard in between.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>

#include "platform/framework/Clipboard.h"
#include "platform/qt/QtClipboard.h"
#include "tests/support/editor_app.h"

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
};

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

}  // namespace
