// The library in the running editor: the save query and its answers, the
// real Qt message box and file dialog, deletion and selection with real
// input events, and the pixels the view shows.
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include "library/ZEBkitDoc.h"
#include "tests/support/editor_app.h"
#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"

using namespace zebtest;

namespace {

using EditorDocument = EditorTest;

// New on a changed library asks "Save changes to Untitled?": Yes saves it
// (through Save As, since it has no name) and starts afresh, No starts afresh,
// Cancel keeps everything.
TEST_F(EditorDocument, SaveQueryAnswers) {
    struct Case {
        const char* name;
        int answer;
        int entriesAfter;
        bool modifiedAfter;
        bool saved;
    };
    const Case cases[] = {
        {"Yes", IDYES, 0, false, true},
        {"No", IDNO, 0, false, false},
        {"Cancel", IDCANCEL, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        editor.AddEntries(ABC());
        editor.Doc().SetModifiedFlag(TRUE);
        const CString path = (editor.Folder() / (CString("query-") + c.name + ".zeb")).string();
        prompts.asked.clear();
        prompts.AnswerBox(c.answer);
        if (c.saved) prompts.AnswerFile(path);
        editor.Frame().OnMenuCommand(ID_FILE_NEW);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, "Save changes to Untitled?");
        EXPECT_EQ(prompts.asked[0].type & 0xF, MB_YESNOCANCEL);
        EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), c.entriesAfter);
        EXPECT_EQ(bool(editor.Doc().IsModified()), c.modifiedAfter);
        EXPECT_EQ(std::filesystem::exists(path), c.saved);
        EXPECT_TRUE(prompts.boxAnswers.empty() && prompts.fileAnswers.empty());
        if (c.saved) {
            CZEBkitDoc reread;
            ASSERT_TRUE(reread.OnOpenDocument(path));
            EXPECT_EQ(Order(reread), "ABC");
        }
    }
}

// The real Qt dialogs: a library chosen in a QFileDialog, then the save
// query for the changed one answered No in a QMessageBox.
TEST_F(EditorDocument, RealMessageBoxAndFileDialog) {
    editor.AddEntries(ABC());
    const CString path = (editor.Folder() / "dialogs.zeb").string();
    prompts.AnswerFile(path);
    editor.Frame().OnMenuCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(std::filesystem::exists(path));
    editor.Reset();
    editor.AddEntries({{8, 8}});
    editor.Doc().SetModifiedFlag(TRUE);

    const MessageBoxHandler scriptedBox = SetMessageBoxHandler(nullptr);
    const FileDialogHandler scriptedFile = SetFileDialogHandler(nullptr);
    InstallQtPrompts();

    // Open asks for the file first, then about the changed library.
    QString boxText, boxTitle, dialogTitle;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        dialogTitle = dialog->windowTitle();
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            boxText = box->text();
            boxTitle = box->windowTitle();
            box->button(QMessageBox::No)->click();
        });
        // Typed into the name box: selectFile leaves the box alone once it has
        // the focus, which a loaded machine gives it at any moment.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor.Frame().OnMenuCommand(ID_FILE_OPEN);
    SetMessageBoxHandler(scriptedBox);
    SetFileDialogHandler(scriptedFile);

    EXPECT_EQ(boxText.toStdString(), "Save changes to Untitled?");
    EXPECT_EQ(boxTitle.toStdString(), "ZEBkit");
    EXPECT_EQ(dialogTitle.toStdString(), "Open");
    EXPECT_EQ(Order(editor.Doc()), "ABC");
    EXPECT_FALSE(editor.Doc().IsModified());
    ProcessEvents();
    EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "dialogs.zeb - ZEBedit ");
}

// File > Open of a file that does not load: the message names the file, and
// the changed library stays on screen as it was, in the same colours, still
// changed, with its undo step (though the file's palette reached the
// display before the file proved broken).
TEST_F(EditorDocument, FailedOpenKeepsTheLibraryOnScreen) {
    const std::string dir = editor.Folder().string();
    struct Case {
        const char* name;
        Bytes bytes;  // empty: no file at all
        std::string message;
    };
    const Case cases[] = {
        {"truncated.zeb", FileBuilder().Header(FileBuilder::Palette::Distinct).Word(1).Entry(2, 2, {1, 2, 3}).bytes,
         "Unexpected file format.\nThe file ends inside the pixels of entry 0 of 1 (2 x 2).\n" + dir + "/truncated.zeb"},
        {"text.zeb", Bytes{'h', 'e', 'l', 'l', 'o'}, "Unexpected file format.\nThe file ends inside the palette.\n" + dir + "/text.zeb"},
        {"missing.zeb", {}, dir + "/missing.zeb was not found."},  // names the file already
    };
    editor.AddEntries(ABC());
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(editor.ViewWidget(), Qt::Key_Delete);  // an undoable change: BC
    ProcessEvents();
    const std::vector<gdi::DWORD> table(gdi::DisplayTable(), gdi::DisplayTable() + 256);
    const QImage before = editor.Viewport()->grab().toImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = editor.Folder() / c.name;
        if (!c.bytes.empty()) WriteFile(path, c.bytes);
        prompts.asked.clear();
        prompts.AnswerFile(path.string());
        prompts.AnswerBox(IDNO);  // the changes are not saved first
        prompts.AnswerBox(IDOK);
        editor.Frame().OnMenuCommand(ID_FILE_OPEN);
        ProcessEvents();
        ASSERT_EQ(prompts.asked.size(), 2u);
        EXPECT_EQ(prompts.asked[0].text, "Save changes to Untitled?");
        EXPECT_EQ(prompts.asked[1].text, c.message);
        EXPECT_EQ(Order(editor.Doc()), "BC");
        EXPECT_TRUE(editor.Doc().IsModified());
        EXPECT_TRUE(editor.Doc().GetPathName().empty());
        EXPECT_EQ(editor.Window()->windowTitle().toStdString(), "Untitled* - ZEBedit ");
        EXPECT_TRUE(std::equal(table.begin(), table.end(), gdi::DisplayTable()));
        EXPECT_EQ(editor.Viewport()->grab().toImage(), before);
    }
    editor.Frame().OnMenuCommand(ID_EDIT_UNDO);
    EXPECT_EQ(Order(editor.Doc()), "ABC");
}

// A press gives the view the focus, so Delete right after it removes the
// entry; a held key removes exactly one, and the change is asked about.
TEST_F(EditorDocument, DeleteWithRealKeysThenTheSaveQuery) {
    editor.AddEntries(ABCD());
    editor.Window()->menuBar()->setFocus();
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(52, 10));
    EXPECT_EQ(editor.View().m_nSelected, 1);
    ASSERT_EQ(QApplication::focusWidget(), editor.ViewWidget());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    EXPECT_EQ(Order(editor.Doc()), "ACD");
    EXPECT_EQ(editor.View().GetTotalSize().cx, 172 - 26);
    EXPECT_TRUE(editor.Doc().IsModified());

    // Shift+Delete on the next selection acts the same.
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(editor.ViewWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Order(editor.Doc()), "CD");

    prompts.AnswerBox(IDNO);
    editor.Frame().OnMenuCommand(ID_FILE_NEW);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Save changes to Untitled?");
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 0);
}

// A move through two presses marks the library changed as well.
TEST_F(EditorDocument, MoveByPressesMarksTheLibraryChanged) {
    editor.AddEntries(ABCD());
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(78, 10), 500);
    EXPECT_EQ(Order(editor.Doc()), "BCAD");
    EXPECT_EQ(editor.View().m_nSelected, -1);
    EXPECT_TRUE(editor.Doc().IsModified());
}

// New, Open and a failed load: entry B chosen before names nothing in the
// library shown after, so the next press selects instead of moving. A failed
// load that keeps the library on screen may keep B chosen in it.
TEST_F(EditorDocument, ASelectionNeverOutlivesItsLibrary) {
    const std::filesystem::path five = editor.Folder() / "five.zeb", cut = editor.Folder() / "cut.zeb";
    WriteFile(five, LibraryBytes({{32, 20, 1}, {16, 40, 2}, {64, 8, 3}, {8, 8, 4}, {8, 8, 5}}));
    Bytes truncated = LibraryBytes({{32, 20, 1}, {16, 40, 2}, {64, 8, 3}});
    truncated.resize(truncated.size() - 100);
    WriteFile(cut, truncated);
    struct Case {
        const char* name;
        UINT command;
        const std::filesystem::path* file;
        bool fails;
    };
    const Case cases[] = {
        {"New", ID_FILE_NEW, nullptr, false},
        {"Open", ID_FILE_OPEN, &five, false},
        {"failed Open", ID_FILE_OPEN, &cut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.Reset();
        editor.AddEntries(ABC());
        QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(52, 10));
        ASSERT_EQ(editor.View().m_nSelected, 1);
        if (c.file) prompts.AnswerFile(c.file->string());
        if (c.fails) prompts.AnswerBox(IDOK);
        editor.Frame().OnMenuCommand(c.command);
        ProcessEvents();
        const bool kept = c.fails && Order(editor.Doc()) == "ABC";
        EXPECT_EQ(editor.View().m_nSelected, kept ? 1 : -1);
        if (kept) continue;
        const std::string before = Order(editor.Doc());
        if (before.empty()) editor.AddEntries(ABC());
        QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(10, 10), 500);
        EXPECT_EQ(editor.View().m_nSelected, 0);
        EXPECT_EQ(Order(editor.Doc()), before.empty() ? "ABC" : before);
    }
}

// The pixels on the screen: entries at x = 10, 52, 78, the selected one
// inverted, white background below the shorter ones.
TEST_F(EditorDocument, ViewShowsTheStrip) {
    editor.AddEntries(ABC());
    QTest::mouseClick(editor.Viewport(), Qt::LeftButton, {}, QPoint(52, 45));
    ASSERT_EQ(editor.View().m_nSelected, 1);
    const QImage shown = editor.Viewport()->grab().toImage();
    auto at = [&](int x, int y) { return gdi::DWORD(shown.pixel(x, y) & 0xFFFFFF); };
    EXPECT_EQ(at(10, 10), Slot(1));
    EXPECT_EQ(at(41, 29), Slot(1));
    EXPECT_EQ(at(42, 10), kWhite);
    EXPECT_EQ(at(52, 10), Inverted(2));
    EXPECT_EQ(at(67, 49), Inverted(2));
    EXPECT_EQ(at(78, 10), Slot(3));
    EXPECT_EQ(at(141, 17), Slot(3));
    EXPECT_EQ(at(78, 18), kWhite);
    EXPECT_EQ(at(10, 30), kWhite);
    EXPECT_EQ(at(5, 5), kWhite);
}

// A new library shows from its left end, wherever the old one was scrolled to.
TEST_F(EditorDocument, NewLibraryShowsFromTheLeftEnd) {
    std::vector<gdi::SIZE> wide(40, gdi::SIZE{64, 16});
    editor.AddEntries(wide);
    editor.View().ScrollToPosition(POINT{500, 0});
    ASSERT_EQ(editor.View().GetScrollPosition().x, 500);
    editor.Frame().OnMenuCommand(ID_FILE_NEW);
    EXPECT_EQ(editor.View().GetScrollPosition().x, 0);
    EXPECT_EQ(editor.View().GetTotalSize().cx, 0);
}

// Two quick presses: the second is part of a double-click and changes
// nothing; a third press is an ordinary one again. The events are those Qt
// delivers for a real double-click: press, release, press, double-click, release.
TEST_F(EditorDocument, SecondPressOfADoubleClickChangesNothing) {
    editor.AddEntries(ABC());
    QWidget* viewport = editor.Viewport();
    const QPoint onB(52, 10);
    ulong clock = 1'000'000;
    auto send = [&](QEvent::Type type, ulong after) {
        clock += after;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, onB, viewport->mapToGlobal(onB), Qt::LeftButton, held, Qt::NoModifier);
        e.setTimestamp(clock);
        QApplication::sendEvent(viewport, &e);
    };
    auto doubleClick = [&](ulong after) {
        send(QEvent::MouseButtonPress, after);
        send(QEvent::MouseButtonRelease, 60);
        send(QEvent::MouseButtonPress, 60);
        send(QEvent::MouseButtonDblClick, 0);
        send(QEvent::MouseButtonRelease, 60);
    };

    doubleClick(0);
    EXPECT_EQ(editor.View().m_nSelected, 1);  // selected by the first press only
    doubleClick(2000);
    EXPECT_EQ(editor.View().m_nSelected, -1);  // deselected by the first press only
    send(QEvent::MouseButtonPress, 60);        // a third quick press counts again
    send(QEvent::MouseButtonRelease, 60);
    EXPECT_EQ(editor.View().m_nSelected, 1);
    EXPECT_EQ(Order(editor.Doc()), "ABC");
}

}  // namespace
