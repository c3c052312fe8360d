// File > Export Sheet...: the choices made in the dialog's own widgets reach
// the picture and frame list, which come out as zebtool sheet writes them
// for the same choices; Cancel writes nothing, an empty library is refused.
// File > Import Sheet...: the grid typed into the dialog cuts the picture as
// zebtool slice cuts it, the preview's count following every field, in one
// undo step.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include <set>
#include <string>

#include "library/EntryFile.h"
#include "library/ImportBitmap.h"
#include "library/Json.h"
#include "library/LibraryColours.h"
#include "platform/desktop/PngWriter.h"
#include "resources/Resource.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/editor_app.h"
#include "tests/support/files.h"
#include "tests/support/library_test.h"
#include "tests/support/library_file_builder.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

// One export as it is made twice: the fields drive the dialog's widgets, zebtoolOptions says the
// same to the command line. Nothing ties the two together, so a change to a number must be made in
// the string as well.
struct ExportCase {
    const char* name;
    int arrangementDowns;  // Down presses in the arrangement box from One row
    // Also tells whether the columns box should be enabled: the test expects that exactly when
    // this is above 0.
    int columns;           // typed when above 0
    int padding;
    int transparent;       // -1: the box stays unchecked
    const char* zebtoolOptions;
};

// Works the sheet dialogs through the real File menu and their own widgets, found by object name.
// The file dialogs and message boxes around them are answered from prompts, so an answer has to be
// queued before the menu item is chosen.
class SheetDialogsTest : public EditorTest {
protected:
    // lib.zeb of three differently sized patterned entries, opened in the editor.
    fs::path OpenLibrary() {
        FileBuilder b;
        b.Header(FileBuilder::Palette::Distinct).Word(3);
        // Three different shapes, each patterned by its own number, so entries that were swapped,
        // cropped or turned would not compare equal.
        const unsigned sizes[3][2] = {{3, 2}, {5, 4}, {2, 6}};
        for (int k = 0; k < 3; ++k) b.Entry(sizes[k][0], sizes[k][1], FileBuilder::PatternColumns(sizes[k][0], sizes[k][1], k));
        const fs::path library = editor.Folder() / "lib.zeb";
        WriteFile(library, b.bytes);
        EXPECT_NE(theApp.OpenDocumentFile(library.string()), nullptr);
        ProcessEvents();
        return library;
    }
    // Chooses File > Export Sheet... through the menu; act works the dialog.
    void ChooseExportSheet(std::function<void(QDialog*)> act) {
        ChooseFileItem(ID_FILE_EXPORT_SHEET, "&Export Sheet...", std::move(act));
    }
    // Triggers a File menu item and hands the dialog it opens to act. The handler is set up before
    // trigger(), because a modal dialog keeps control until it is closed; act must therefore end
    // by closing it. The text is compared with its & mnemonic included. A failed ASSERT leaves
    // just this helper, and the calling test goes on.
    void ChooseFileItem(UINT id, const std::string& text, std::function<void(QDialog*)> act) {
        QMenu* file = editor.OpenPopup(0);
        QAction* item = Editor::ActionFor(file, id);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->text().toStdString(), text);
        bool shown = false;
        WhenModal<QDialog>([&](QDialog* dialog) {
            shown = true;
            act(dialog);
        });
        item->trigger();
        // trigger() does not close a menu, so the signal that a closing menu sends is sent by
        // hand.
        emit file->aboutToHide();
        ProcessEvents();
        // Without this check, a dialog that never opened would skip every expectation inside act
        // unnoticed.
        EXPECT_TRUE(shown) << "no dialog";
    }
    // Types the value as keystrokes, with the old text selected so that the digits replace it
    // instead of joining it. The dialog sees the steps between as well: 40 passes through 4.
    static void TypeNumber(QSpinBox* box, int value) {
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }
    // Finds the button by its standard role, so the test does not depend on its label.
    static void Click(QDialog* dialog, QDialogButtonBox::StandardButton which) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    }
};

// The entries of a library file: each one's size and pixels.
std::vector<EntryIndices> EntriesOf(const fs::path& library) {
    // A document apart from the editor's, so reading another library leaves the one under test
    // alone. The indices are gathered before DeleteContents empties it.
    CZEBkitDoc doc;
    LoadFromBytes(doc, ReadFile(library));
    std::vector<EntryIndices> entries;
    for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k) entries.push_back(ReadEntryIndices(doc.m_bitmaps[k]->GetSafeHandle()));
    doc.DeleteContents();
    return entries;
}

// The size counts as well as the pixels: 2 x 6 and 3 x 4 both hold twelve indices.
bool operator==(const EntryIndices& a, const EntryIndices& b) {
    return a.width == b.width && a.height == b.height && a.indices == b.indices;
}

// Each case is exported twice from the same lib.zeb, by the editor and by zebtool, under different
// names in one folder, and the two pairs of files are then compared.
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
        // Queued now because the export asks for its file once the options are accepted, which
        // happens inside the call below.
        prompts.AnswerFile(picture.string());
        ChooseExportSheet([&](QDialog* dialog) {
            auto* arrangement = dialog->findChild<QComboBox*>("arrangement");
            auto* columns = dialog->findChild<QSpinBox*>("columns");
            auto* use = dialog->findChild<QCheckBox*>("useTransparent");
            ASSERT_TRUE(arrangement && columns && use);
            // Choices stay for the next export of the run: start each case from the first.
            arrangement->setFocus();
            QTest::keyClick(arrangement, Qt::Key_Home);
            for (int k = 0; k < c.arrangementDowns; ++k) QTest::keyClick(arrangement, Qt::Key_Down);
            EXPECT_EQ(columns->isEnabled(), c.columns > 0);
            if (c.columns > 0) TypeNumber(columns, c.columns);
            TypeNumber(dialog->findChild<QSpinBox*>("padding"), c.padding);
            // The box is clicked only if its state is wrong: the second case leaves it checked and
            // the third needs it clear. The click goes near the left edge, onto the indicator,
            // since a check box wider than its label ignores clicks in the empty part.
            if (use->isChecked() != (c.transparent >= 0)) QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
            EXPECT_EQ(use->isChecked(), c.transparent >= 0);
            if (c.transparent >= 0) TypeNumber(dialog->findChild<QSpinBox*>("transparent"), c.transparent);
            Click(dialog, QDialogButtonBox::Ok);
        });
        ASSERT_EQ(prompts.requests.size(), 1u);
        EXPECT_FALSE(prompts.requests[0].open);
        // The suggested name comes from the library, lib.zeb giving lib.png, in each round, even
        // after earlier rounds saved under other names.
        EXPECT_EQ(prompts.requests[0].initialName, (editor.Folder() / "lib.png").string());
        // Cleared so that the next case again finds exactly one request.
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
        // Parsing shows that the two differing values sit where they belong, under meta. The
        // comparison itself is made on the text, so layout and order of the list count too.
        const json::Value parsed = json::Parse(mine);
        ASSERT_TRUE(parsed.Find("meta") && parsed.Find("meta")->Find("app"));
        EXPECT_EQ(parsed.Find("meta")->Find("app")->AsString(), "ZEBkit ZEBedit");
        EXPECT_EQ(parsed.Find("meta")->Find("image")->AsString(), picture.filename().string());
        // Both strings are searched for with their JSON quotes, so a longer string that merely
        // contains one does not match. The first occurrence alone is replaced; any further
        // difference makes the final comparison fail.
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
    // A set, because a directory is listed in no fixed order.
    auto files = [&] {
        std::set<fs::path> names;
        for (const auto& f : fs::directory_iterator(editor.Folder())) names.insert(f.path());
        return names;
    };
    const std::set<fs::path> before = files();
    // The first way out: Cancel in the options, before any file is asked for.
    ChooseExportSheet([&](QDialog* dialog) { Click(dialog, QDialogButtonBox::Cancel); });
    EXPECT_TRUE(prompts.requests.empty()) << "no file asked for after Cancel";

    // The second way out: the options are accepted, then the file dialog is cancelled. The folder
    // is compared after both.
    prompts.CancelFile();
    ChooseExportSheet([&](QDialog* dialog) { Click(dialog, QDialogButtonBox::Ok); });
    EXPECT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(files(), before);

    editor.Reset();
    prompts.AnswerBox(IDOK);
    // ChooseFileItem does not fit here, as it fails when no dialog opens, and an empty library
    // should get a message box in place of the options.
    QMenu* file = editor.OpenPopup(0);
    Editor::ActionFor(file, ID_FILE_EXPORT_SHEET)->trigger();
    emit file->aboutToHide();
    ProcessEvents();
    // One message in the whole test, so neither cancelled export above asked anything.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "The library has no entries to put on a sheet.");
}

// 4 x 3 cells of 5 x 4 pixels, 2 apart, 3 from the edges, in the library's
// own colours; cell 6 holds nothing but index 0, the background.
void WriteGridSheet(const fs::path& path, CZEBkitDoc& library) {
    // The sheet is 2*3 + 4*5 + 3*2 = 32 wide and 2*3 + 3*4 + 2*2 = 22 high, the size the import
    // dialog is expected to report.
    constexpr int w = 5, h = 4, spacing = 2, margin = 3;
    const int width = 2 * margin + 4 * w + 3 * spacing, height = 2 * margin + 3 * h + 2 * spacing;
    // Starts as all background; margins, gaps and cell 6 are simply never written.
    Bytes indices(std::size_t(width * height), 0);
    // Cell 5 is row 1, column 1, so its corner is at x = 3 + 7 = 10, y = 3 + 6 = 9. The values
    // written start at 1, so a drawn cell holds no index 0 and cell 6 alone counts as empty.
    for (int cell = 0; cell < 12; ++cell)
        for (int j = 0; cell != 6 && j < h; ++j)
            for (int i = 0; i < w; ++i)
                indices[std::size_t((margin + cell / 4 * (h + spacing) + j) * width + margin + cell % 4 * (w + spacing) + i)] =
                    std::uint8_t(1 + (cell * 17 + i + j * 3) % 250);
    WriteFile(path, png::EncodeIndexed(std::uint32_t(width), std::uint32_t(height), indices,
                                       FullRangePalette(LibraryColours(library)), -1));
}

TEST_F(SheetDialogsTest, ImportCutsTheGridAsZebtoolSlicesItInOneUndoStep) {
    const fs::path library = OpenLibrary();
    // The library's bytes before the import, which the undo at the end has to give back.
    const Bytes saved = ReadFile(library);
    const fs::path sheet = editor.Folder() / "grid sheet.png";
    WriteGridSheet(sheet, editor.Doc());

    prompts.AnswerFile(sheet.string());
    ChooseFileItem(ID_FILE_IMPORT_SHEET, "Import S&heet...", [&](QDialog* dialog) {
        auto* count = dialog->findChild<QLabel*>("count");
        auto* keep = dialog->findChild<QCheckBox*>("keepEmpty");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_TRUE(count && keep && ok);
        auto expect = [&](const char* text, bool enabled) {
            EXPECT_EQ(count->text().toStdString(), text);
            EXPECT_EQ(ok->isEnabled(), enabled) << text;
        };
        // Inside the margins 32 - 6 = 26 pixels remain across, too few for a cell of 40, so OK
        // must be disabled.
        TypeNumber(dialog->findChild<QSpinBox*>("cellWidth"), 40);
        TypeNumber(dialog->findChild<QSpinBox*>("cellHeight"), 4);
        TypeNumber(dialog->findChild<QSpinBox*>("margin"), 3);
        expect("The sheet's 32 x 22 pixels hold no cell of 40 x 4 inside the margin.", false);
        // Now 26 / 5 gives 5 columns and 16 / 4 gives 4 rows, 20 cells. The grid is out of step
        // with the drawn one, and two of its cells fall wholly on cell 6 and the gaps round it.
        TypeNumber(dialog->findChild<QSpinBox*>("cellWidth"), 5);
        expect("18 entries, 2 empty cells left out", true);  // no spacing yet: 5 x 4 cells across the gaps
        // With the gaps counted, (26 + 2) / 7 gives 4 columns and (16 + 2) / 6 gives 3 rows: the
        // 12 drawn cells, of which cell 6 is empty.
        TypeNumber(dialog->findChild<QSpinBox*>("spacing"), 2);
        expect("11 entries, 1 empty cell left out", true);
        QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(4, keep->height() / 2));
        expect("12 entries", true);
        // Unchecked again, so that OK imports 11 entries, as zebtool slice does below without an
        // option for empty cells.
        QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(4, keep->height() / 2));
        expect("11 entries, 1 empty cell left out", true);
        EXPECT_FALSE(dialog->findChild<QLabel*>("preview")->pixmap().isNull());
        Click(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_TRUE(prompts.requests[0].open);

    const fs::path sliced = editor.Folder() / "sliced.zeb";
    const ProgramRun run = RunCommand(Quote(ZebtoolPath()) + " slice " + Quote(sheet.string()) + " 5 4 " +
                                          Quote(sliced.string()) + " --spacing 2 --margin 3",
                                      editor.Folder());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<EntryIndices> cells = EntriesOf(sliced);
    ASSERT_EQ(cells.size(), 11u);
    // The new entries follow the three already there, so cell k is compared with entry 3 + k. Bare
    // indices can be compared across the two libraries because the sheet was drawn in the editor
    // library's colours.
    ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 3 + 11);
    for (int k = 0; k < 11; ++k)
        EXPECT_TRUE(ReadEntryIndices(editor.Doc().m_bitmaps[3 + k]->GetSafeHandle()) == cells[std::size_t(k)]) << "entry " << k;
    EXPECT_TRUE(editor.Doc().IsModified());

    // One undo takes the whole sheet back: the library is its file again.
    QMenu* edit = editor.OpenPopup(1);
    Editor::ActionFor(edit, ID_EDIT_UNDO)->trigger();
    emit edit->aboutToHide();
    ProcessEvents();
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
    EXPECT_FALSE(editor.Doc().IsModified());
    // The entry count and the flag would not show a changed palette or pixel; saving and comparing
    // bytes does.
    const fs::path again = editor.Folder() / "again.zeb";
    ASSERT_TRUE(editor.Doc().OnSaveDocument(again.string()));
    EXPECT_EQ(ReadFile(again), saved);
}

// Into a new library the sheet comes as zebtool slice makes a library of
// it: the first import's palette (the halftone one for true colour) and the
// import dithering chosen, byte for byte.
TEST_F(SheetDialogsTest, FirstImportGivesThePaletteAndDithersAsZebtoolSlices) {
    // True colour, 12 x 8, cut into 4 x 4 cells: 3 x 2 = 6 entries. The largest values are 229,
    // 200 and 154, so no component overflows its byte, and a row of 36 bytes needs no padding to a
    // multiple of four.
    BmpSpec ramp;
    ramp.width = 12;
    ramp.height = 8;
    ramp.bitCount = 24;
    for (int y = 0; y < ramp.height; ++y)
        for (int x = 0; x < ramp.width; ++x)
            ramp.pixels.insert(ramp.pixels.end(), {std::uint8_t(20 + x * 19), std::uint8_t(200 - y * 23), std::uint8_t(x * y * 2)});
    const fs::path sheet = editor.Folder() / "ramp.bmp";
    WriteFile(sheet, BuildBmp(ramp));
    std::vector<Bytes> libraries;
    for (Dither dither : {Dither::None, Dither::FloydSteinberg}) {
        SCOPED_TRACE(DitherName(dither));
        // Each round needs an empty library; otherwise the second sheet would be mapped onto the
        // palette the first one made.
        editor.Reset();
        SetImportDithering(dither);
        prompts.AnswerFile(sheet.string());
        ChooseFileItem(ID_FILE_IMPORT_SHEET, "Import S&heet...", [&](QDialog* dialog) {
            // All four fields are typed, even the zeros, so the cut does not depend on what the
            // dialog starts with.
            TypeNumber(dialog->findChild<QSpinBox*>("cellWidth"), 4);
            TypeNumber(dialog->findChild<QSpinBox*>("cellHeight"), 4);
            TypeNumber(dialog->findChild<QSpinBox*>("spacing"), 0);
            TypeNumber(dialog->findChild<QSpinBox*>("margin"), 0);
            EXPECT_EQ(dialog->findChild<QLabel*>("count")->text().toStdString(), "6 entries");
            Click(dialog, QDialogButtonBox::Ok);
        });
        // Put back ahead of the ASSERTs below, which could otherwise end the test with dithering
        // still on for later ones.
        SetImportDithering(Dither::None);
        EXPECT_TRUE(prompts.asked.empty());
        const fs::path mine = editor.Folder() / "editor.zeb", theirs = editor.Folder() / "zebtool.zeb";
        ASSERT_TRUE(editor.Doc().OnSaveDocument(mine.string()));
        const ProgramRun run = RunCommand(Quote(ZebtoolPath()) + " slice --dither " + DitherName(dither) + " " +
                                              Quote(sheet.string()) + " 4 4 " + Quote(theirs.string()),
                                          editor.Folder());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(mine), ReadFile(theirs));
        // Kept in memory because the next round writes over the same two files.
        libraries.push_back(ReadFile(mine));
    }
    // If the editor and zebtool both ignored the choice, their files would still agree; this
    // comparison would notice.
    EXPECT_NE(libraries[0], libraries[1]) << "the dithering is applied at all";
}

TEST_F(SheetDialogsTest, ImportOfAnUnreadablePictureOrACancelChangesNothing) {
    OpenLibrary();
    const fs::path sheet = editor.Folder() / "sheet.png";
    WriteGridSheet(sheet, editor.Doc());
    // Chooses the item without expecting the options dialog: these are the cases that must end
    // before it, at the file dialog or at an error message.
    auto choose = [&] {
        QMenu* file = editor.OpenPopup(0);
        Editor::ActionFor(file, ID_FILE_IMPORT_SHEET)->trigger();
        emit file->aboutToHide();
        ProcessEvents();
    };
    // Import asks for the picture first and shows its options afterwards, the reverse of the
    // export, so this cancel comes before any grid is shown.
    prompts.CancelFile();
    choose();
    EXPECT_EQ(prompts.requests.size(), 1u);
    prompts.AnswerFile(sheet.string());
    ChooseFileItem(ID_FILE_IMPORT_SHEET, "Import S&heet...", [&](QDialog* dialog) { Click(dialog, QDialogButtonBox::Cancel); });
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
    EXPECT_FALSE(editor.Doc().IsModified());

    const fs::path broken = editor.Folder() / "broken.png";
    // A PNG signature and the start of an IHDR chunk that announces 13 bytes but has two, so the
    // file can be opened but not decoded. The other path below is never created and fails earlier.
    WriteFile(broken, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0});
    for (const fs::path& path : {broken, editor.Folder() / "missing.png"}) {
        SCOPED_TRACE(path.filename().string());
        // Emptied so that each path is seen to give exactly one message.
        prompts.asked.clear();
        prompts.AnswerFile(path.string());
        prompts.AnswerBox(IDOK);
        choose();
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_NE(prompts.asked[0].text.find(path.string()), std::string::npos) << prompts.asked[0].text;
        EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
        EXPECT_FALSE(editor.Doc().IsModified());
    }
}

}  // namespace
