// Where the real file dialogs start: Save As on the library's own file (not
// the working folder), Open and Import in the library's folder, and for an
// untitled library where the last dialog of the run was.
#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>

#include "library/ZEBkitDoc.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/Prompt.h"
#include "platform/qt/QtBackend.h"
#include "tests/support/editor_app.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

class LifecycleDialogs : public EditorTest {
protected:
    struct Seen {
        QString folder, name, title;
        QStringList filters;
    };
    // Runs the command with the real Qt dialog, which is cancelled after a
    // look; before that, then() may move the dialog elsewhere.
    Seen Dialog(UINT command, std::function<void(QFileDialog*)> then = {}) {
        Seen seen;
        const MessageBoxHandler box = SetMessageBoxHandler(nullptr);
        const FileDialogHandler file = SetFileDialogHandler(nullptr);
        InstallQtPrompts();
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            seen.folder = dialog->directory().absolutePath();
            const QStringList chosen = dialog->selectedFiles();
            seen.name = chosen.isEmpty() ? QString() : chosen.front();
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            if (then) then(dialog);
            dialog->reject();
        });
        editor.Frame().OnMenuCommand(command);
        SetMessageBoxHandler(box);
        SetFileDialogHandler(file);
        return seen;
    }
};

TEST_F(LifecycleDialogs, StartOnTheLibraryOrWhereTheLastOneWas) {
    const fs::path sub = editor.Folder() / "sub";
    fs::create_directories(sub);
    const fs::path lib = sub / "a.zeb";
    zebtest::WriteFile(lib, zebtest::LibraryBytes({{4, 4, 1}}));
    ASSERT_NE(fs::current_path(), sub);
    ASSERT_NE(theApp.OpenDocumentFile(lib.string()), nullptr);

    const Seen import = Dialog(ID_FILE_IMPORT_BITMAP);
    EXPECT_EQ(import.folder.toStdString(), sub.string());
    const Seen open = Dialog(ID_FILE_OPEN);
    EXPECT_EQ(open.folder.toStdString(), sub.string());
    const Seen saveAs = Dialog(ID_FILE_SAVE_AS, [&](QFileDialog* d) { d->setDirectory(QString::fromStdString(editor.Folder().string())); });
    EXPECT_EQ(saveAs.folder.toStdString(), sub.string());
    EXPECT_EQ(saveAs.name.toStdString(), lib.string());

    // Untitled: the folder the last dialog was left in.
    theApp.OnFileNew();
    const Seen untitled = Dialog(ID_FILE_OPEN);
    EXPECT_EQ(untitled.folder.toStdString(), editor.Folder().string());
}

// Import has a dialog of its own kind: titled "Import", images first, and
// once used it starts where the last import was, wherever the library is.
TEST_F(LifecycleDialogs, ImportStartsWhereTheLastImportWas) {
    const fs::path pictures = editor.Folder() / "pictures", libs = editor.Folder() / "libs";
    fs::create_directories(pictures);
    fs::create_directories(libs);
    zebtest::WriteFile(libs / "b.zeb", zebtest::LibraryBytes({{4, 4, 1}}));
    const Seen first = Dialog(ID_FILE_IMPORT_BITMAP,
                              [&](QFileDialog* d) { d->setDirectory(QString::fromStdString(pictures.string())); });
    EXPECT_EQ(first.title.toStdString(), "Import");
    EXPECT_EQ(first.filters,
              (QStringList{"Images (*.bmp *.png)", "Bitmap Files (*.bmp)", "All files (*)"}));
    ASSERT_NE(theApp.OpenDocumentFile((libs / "b.zeb").string()), nullptr);
    EXPECT_EQ(Dialog(ID_FILE_IMPORT_BITMAP).folder.toStdString(), pictures.string());
    EXPECT_EQ(Dialog(ID_FILE_OPEN).folder.toStdString(), libs.string());
}

}  // namespace
