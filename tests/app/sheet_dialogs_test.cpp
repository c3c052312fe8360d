// File > Export Sheet...: the choices made in the dialog's own widgets reach
// the picture and frame list, which come out as zebtool sheet writes them
// for the same choices; Cancel writes nothing, an empty library is refused.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include <set>
#include <string>

#include "library/Json.h"
#include "resources/Resource.h"
#include "tests/support/editor_app.h"
#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

// Drives the export dialog with real key presses and mouse clicks, then compares the files it
// writes with those of a separate zebtool process reading the same library from disk. Each row
// holds one set of choices twice, as widget input and as command-line options, so both halves must
// change together. OpenLibrary comes first because zebtool needs the file it writes, and answers
// are queued in prompts before the menu item is triggered, since the export asks its questions
// during that call.
struct ExportCase {
    const char* name;
    int arrangementDowns;  // Down presses in the arrangement box from One row
    // 0 also means that the columns box must be disabled for this arrangement.
    int columns;           // typed when above 0
    int padding;
    // 0 is a valid value to type here, so "none" has to be negative.
    int transparent;       // -1: the box stays unchecked
    const char* zebtoolOptions;
};

class SheetDialogsTest : public EditorTest {
protected:
    // lib.zeb of three differently sized patterned entries, opened in the editor.
    fs::path OpenLibrary() {
        FileBuilder b;
        // The count written here must equal the number of Entry calls below.
        b.Header(FileBuilder::Palette::Distinct).Word(3);
        const unsigned sizes[3][2] = {{3, 2}, {5, 4}, {2, 6}};
        for (int k = 0; k < 3; ++k) b.Entry(sizes[k][0], sizes[k][1], FileBuilder::PatternColumns(sizes[k][0], sizes[k][1], k));
        const fs::path library = editor.Folder() / "lib.zeb";
        WriteFile(library, b.bytes);
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a path can't do.
        EXPECT_NE(theApp.OpenDocumentFile(library.string()), nullptr);
        ProcessEvents();
        return library;
    }
    // Chooses File > Export Sheet... through the menu; act works the dialog.
    void ChooseExportSheet(std::function<void(QDialog*)> act) {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        QMenu* file = editor.OpenPopup(0);
        QAction* item = Editor::ActionFor(file, ID_FILE_EXPORT_SHEET);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->text().toStdString(), "&Export Sheet...");
        bool shown = false;
        // Registered before the trigger, because a modal dialog can hold trigger() until it is
        // closed. So act must end by closing the dialog.
        WhenModal<QDialog>([&](QDialog* dialog) {
            shown = true;
            act(dialog);
        });
        item->trigger();
        // Triggering the action from code doesn't close the popup, so its closing is signalled by
        // hand.
        emit file->aboutToHide();
        ProcessEvents();
        EXPECT_TRUE(shown) << "no dialog";
    }
    static void TypeNumber(QSpinBox* box, int value) {
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // Typed digits replace the selection; without it a 7 would be added to the number already
        // there.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }
    static void Click(QDialog* dialog, QDialogButtonBox::StandardButton which) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    }
};

TEST_F(SheetDialogsTest, ChoicesReachTheSheetAsZebtoolWritesIt) {
    const ExportCase cases[] = {
        {"one row", 0, 0, 0, -1, ""},
        {"columns", 1, 2, 3, 7, "--columns 2 --padding 3 --transparent 7"},
        {"packed", 2, 0, 1, -1, "--packed --padding 1"},
    };
    const fs::path library = OpenLibrary();
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path picture = editor.Folder() / (std::string(c.name) + " editor.png");
        prompts.AnswerFile(picture.string());
        ChooseExportSheet([&](QDialog* dialog) {
            auto* arrangement = dialog->findChild<QComboBox*>("arrangement");
            auto* columns = dialog->findChild<QSpinBox*>("columns");
            auto* use = dialog->findChild<QCheckBox*>("useTransparent");
            ASSERT_TRUE(arrangement && columns && use);
            // Choices stay for the next export of the run: start each case from the first.
            arrangement->setFocus();
            // Home selects the first arrangement, so the presses that follow count from a known
            // place: one reaches columns, two reach packed.
            QTest::keyClick(arrangement, Qt::Key_Home);
            for (int k = 0; k < c.arrangementDowns; ++k) QTest::keyClick(arrangement, Qt::Key_Down);
            EXPECT_EQ(columns->isEnabled(), c.columns > 0);
            if (c.columns > 0) TypeNumber(columns, c.columns);
            // Typed even when 0, since a value left by an earlier case would otherwise remain.
            TypeNumber(dialog->findChild<QSpinBox*>("padding"), c.padding);
            // Clicks only when the state differs, as for "packed", which must clear the box that
            // "columns" ticked. The point near the left edge hits the tick box itself; the middle
            // of a wide widget may lie beyond its label.
            if (use->isChecked() != (c.transparent >= 0)) QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
            EXPECT_EQ(use->isChecked(), c.transparent >= 0);
            if (c.transparent >= 0) TypeNumber(dialog->findChild<QSpinBox*>("transparent"), c.transparent);
            Click(dialog, QDialogButtonBox::Ok);
        });
        ASSERT_EQ(prompts.requests.size(), 1u);
        EXPECT_FALSE(prompts.requests[0].open);
        EXPECT_EQ(prompts.requests[0].initialName, (editor.Folder() / "lib.png").string());
        // Cleared so that the next case again counts just its own request.
        prompts.requests.clear();
        EXPECT_TRUE(prompts.asked.empty());

        const fs::path expected = editor.Folder() / (std::string(c.name) + " zebtool.png");
        const ProgramRun run = RunCommand(Quote(ZebtoolPath()) + " sheet " + Quote(library.string()) + " " +
                                              Quote(expected.string()) + " " + c.zebtoolOptions,
                                          editor.Folder());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(picture), ReadFile(expected)) << "the picture";
        // The same frame list but for the program and the picture's name.
        std::string mine = ReadText(fs::path(picture).replace_extension(".json"));
        const json::Value parsed = json::Parse(mine);
        ASSERT_TRUE(parsed.Find("meta") && parsed.Find("meta")->Find("app"));
        EXPECT_EQ(parsed.Find("meta")->Find("app")->AsString(), "ZEBkit ZEBedit");
        EXPECT_EQ(parsed.Find("meta")->Find("image")->AsString(), picture.filename().string());
        // Edits the raw text instead of comparing parsed values, so layout and key order are
        // compared too. The quotes are part of each search, so only a whole JSON string matches:
        // "packed editor.png" becomes "packed zebtool.png".
        for (auto [from, to] : {std::pair{std::string("\"ZEBkit ZEBedit\""), std::string("\"ZEBkit zebtool\"")},
                                std::pair{json::Quote(picture.filename().string()), json::Quote(expected.filename().string())}}) {
            const std::size_t at = mine.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            mine.replace(at, from.size(), to);
        }
        EXPECT_EQ(mine, ReadText(fs::path(expected).replace_extension(".json")));
    }
    EXPECT_FALSE(editor.Doc().IsModified()) << "an export changes nothing in the library";
}

TEST_F(SheetDialogsTest, CancelWritesNothingAndAnEmptyLibraryIsRefused) {
    OpenLibrary();
    auto files = [&] {
        std::set<fs::path> names;
        for (const auto& f : fs::directory_iterator(editor.Folder())) names.insert(f.path());
        return names;
    };
    // Taken after the library is opened, so lib.zeb is in both sets. Names are compared, not
    // contents.
    const std::set<fs::path> before = files();
    ChooseExportSheet([&](QDialog* dialog) { Click(dialog, QDialogButtonBox::Cancel); });
    EXPECT_TRUE(prompts.requests.empty()) << "no file asked for after Cancel";

    // Second way out: the sheet dialog is accepted, but the file prompt after it is cancelled.
    prompts.CancelFile();
    ChooseExportSheet([&](QDialog* dialog) { Click(dialog, QDialogButtonBox::Ok); });
    EXPECT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(files(), before);

    editor.Reset();
    prompts.AnswerBox(IDOK);
    QMenu* file = editor.OpenPopup(0);
    // Triggered directly, because ChooseExportSheet fails when no dialog appears, and here only a
    // message box is expected.
    Editor::ActionFor(file, ID_FILE_EXPORT_SHEET)->trigger();
    emit file->aboutToHide();
    ProcessEvents();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "The library has no entries to put on a sheet.");
}

}  // namespace
