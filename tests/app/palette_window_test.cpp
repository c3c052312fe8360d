// View > Palette: the library palette as a 16 x 16 grid of swatches in a
// modeless window, chosen through the real menu, following the library
// through New, Open and a first import, with the colour under the pointer
// on its status line.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QColorDialog>
#include <QScreen>
#include <QtTest/QTest>

#include <cstdio>

#include "platform/graphics/FullRange.h"
#include "library/ImportBitmap.h"
#include "library/LibraryColours.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtPaletteWindow.h"
#include "resources/Resource.h"
#include "tests/support/editor_app.h"
#include "tests/support/library_test.h"
#include "tests/support/programs.h"
#include "tests/support/private_fixture.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

class PaletteWindowTest : public EditorTest {
protected:
    void TearDown() override {
        if (editor.Frame().m_paletteWindow.IsVisible()) editor.Frame().m_paletteWindow.Window().Show(false);
        EditorTest::TearDown();
    }
    QtPaletteWindow& Palette() { return editor.Frame().m_paletteWindow.Window(); }
    // Chooses View > Palette as a user does; answers whether the item was checked before.
    bool ChooseViewPalette() {
        QMenu* view = editor.OpenPopup(2);
        QAction* item = Editor::ActionFor(view, ID_VIEW_PALETTE);
        EXPECT_NE(item, nullptr);
        if (!item) return false;
        const bool checked = item->isChecked();
        item->hover();
        EXPECT_EQ(editor.PaneZero().toStdString(), "Show or hide the library palette");
        item->trigger();
        emit view->aboutToHide();
        ProcessEvents();
        return checked;
    }
    // The window follows within a moment; waits for it.
    bool ShowsColours(std::size_t count) {
        return QTest::qWaitFor([&] { return Palette().Colours().size() == count; }, 3000);
    }
    QString StatusOver(int index) {
        QWidget* grid = Palette().Grid();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Palette().Window()));
        // Through the window system, as the platform delivers pointer motion.
        const QPoint at = grid->mapTo(Palette().Window(), QPoint((index % 16) * 16 + 8, (index / 16) * 16 + 8));
        QTest::mouseMove(Palette().Window()->windowHandle(), at);
        ProcessEvents();
        return Palette().StatusText();
    }
};

}  // namespace

TEST_F(PaletteWindowTest, FollowsTheLibraryThroughNewOpenAndAFirstImport) {
    EXPECT_FALSE(ChooseViewPalette());
    ASSERT_TRUE(Palette().IsVisible());
    EXPECT_TRUE(Palette().Window()->isWindow()) << "a window of its own";
    EXPECT_FALSE(Palette().Window()->isModal());
    EXPECT_EQ(Palette().Grid()->size(), QSize(16 * 16 + 1, 16 * 16 + 1));

    // A new library has no palette of its own; it still has the display's 256 colours.
    EXPECT_TRUE(ShowsColours(256));

    const fs::path library = editor.Folder() / "palette.zeb";
    zebtest::WriteFile(library, zebtest::LibraryBytes({{4, 4, 1}}));
    ASSERT_NE(theApp.OpenDocumentFile(library.string()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Palette().Colours()[1] == 0xFC0000u; }, 3000));
    EXPECT_EQ(Palette().Colours().size(), 256u);
    EXPECT_EQ(Palette().Colours()[3], 0x0000FCu);
    // The colour as palette files get it, as the file stores it, and its use.
    EXPECT_EQ(StatusOver(1), "Index 1: #ff0000, six-bit 63 0 0, 16 pixels in 1 entry");
    EXPECT_EQ(StatusOver(16 * 15 + 15), "Index 255: #828282, six-bit 32 32 32, unused");
    EXPECT_EQ(StatusOver(4), "Index 4: #ffff00, six-bit 63 63 0, unused");

    theApp.OnFileNew();
    EXPECT_TRUE(ShowsColours(256));

    // The first import gives the library the file's own palette: seven colours,
    // padded to 16; the slots past them keep the colours the display holds.
    ASSERT_TRUE(ImportBitmapFile(editor.Doc(), zebtest::PrivateFixture(fs::path(ZEB_SOURCE_DIR) / "tests/fixtures/png/pil-p4-3.png").string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Palette().Colours()[0] == 0x804020u; }, 3000));
    EXPECT_EQ(Palette().Colours().size(), 256u);
    EXPECT_EQ(StatusOver(255), "Index 255: #828282, six-bit 32 32 32, unused")
        << "the opened library's colour, still on the display";

    EXPECT_TRUE(ChooseViewPalette());  // checked while shown; hides it
    EXPECT_FALSE(Palette().IsVisible());
    QMenu* view = editor.OpenPopup(2);
    EXPECT_FALSE(Editor::ActionFor(view, ID_VIEW_PALETTE)->isChecked());
    emit view->aboutToHide();
}

namespace {

// The palette of a saved library file, each six-bit component shown shifted left by two.
std::vector<std::uint32_t> StoredColours(const fs::path& file) {
    const zebtest::Bytes bytes = zebtest::ReadFile(file);
    std::vector<std::uint32_t> colours;
    for (std::size_t k = 0; k < 256 && 3 + 3 * k + 2 < bytes.size(); ++k) {
        const std::uint8_t* c = &bytes[3 + 3 * k];
        colours.push_back(std::uint32_t(c[0] << 2) << 16 | std::uint32_t(c[1] << 2) << 8 | std::uint32_t(c[2] << 2));
    }
    return colours;
}

// The shown colours at the full range, as files for other programs get them.
std::vector<std::uint32_t> AtFullRange(const std::vector<std::uint32_t>& shown) {
    std::vector<std::uint32_t> full;
    for (std::uint32_t c : shown) full.push_back(FullRangeRgb(c));
    return full;
}

// What `zebtool palette FILE --format hex` prints.
std::vector<std::uint32_t> ZebtoolColours(const fs::path& file, const fs::path& scratch) {
    const ProgramRun run = RunCommand(Quote(ZebtoolPath()) + " palette " + Quote(file.string()) + " --format hex", scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::uint32_t> colours;
    std::size_t at = 0;
    while ((at = run.out.find('#', at)) != std::string::npos) {
        colours.push_back(std::uint32_t(std::stoul(run.out.substr(at + 1, 6), nullptr, 16)));
        at += 7;
    }
    return colours;
}

}  // namespace

// After New and a first import, after Open and after a paste, the window shows
// the 256 colours that a save stores and that zebtool prints for the saved file.
TEST_F(PaletteWindowTest, ShowsWhatASaveStoresAndZebtoolPrints) {
    InstallQtClipboard();
    ChooseViewPalette();
    ASSERT_TRUE(Palette().IsVisible());
    const fs::path opened = editor.Folder() / "agree-open.zeb";
    zebtest::WriteFile(opened, zebtest::LibraryBytes({{4, 4, 1}}));
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"open", [&] { ASSERT_NE(theApp.OpenDocumentFile(opened.string()), nullptr); }},
        {"new and a first import",
         [&] {
             theApp.OnFileNew();
             ASSERT_TRUE(ImportBitmapFile(editor.Doc(), zebtest::PrivateFixture(fs::path(ZEB_SOURCE_DIR) / "tests/fixtures/png/pil-p4-3.png").string()));
         }},
        {"new and a paste",
         [&] {
             theApp.OnFileNew();
             QImage image(3, 2, QImage::Format_RGB32);
             image.fill(qRgb(250, 10, 130));
             QGuiApplication::clipboard()->setImage(image);
             QAction* paste = Editor::ActionFor(editor.OpenPopup(1), ID_EDIT_PASTE);
             ASSERT_TRUE(paste && paste->isEnabled());
             paste->trigger();
             ProcessEvents();
             ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 1);
             gdi::BITMAP bm{};
             ASSERT_TRUE(editor.Doc().m_bitmaps[0]->GetBitmap(&bm));
             EXPECT_EQ(bm.bmBitsPixel, 8) << "an entry of indices right after the paste";
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        const fs::path saved = editor.Folder() / "agree-saved.zeb";
        ASSERT_TRUE(editor.Doc().OnSaveDocument(saved.string()));
        const std::vector<std::uint32_t> stored = StoredColours(saved);
        ASSERT_EQ(stored.size(), 256u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Palette().Colours() == stored; }, 3000));
        EXPECT_EQ(ZebtoolColours(saved, editor.Folder()), AtFullRange(stored));
    }
    QGuiApplication::clipboard()->clear();
}

namespace {

// A library of two entries on LibraryBytes's colours (1 red, 3 blue), saved,
// open in the editor with the palette window shown.
class PaletteEditingTest : public PaletteWindowTest {
protected:
    void SetUp() override {
        PaletteWindowTest::SetUp();
        file = editor.Folder() / "editing.zeb";
        zebtest::WriteFile(file, zebtest::LibraryBytes({{4, 4, 1}, {2, 3, 3}}));
        saved = zebtest::ReadFile(file);
        ASSERT_NE(theApp.OpenDocumentFile(file.string()), nullptr);
        Palette().Show(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Palette().Window()));
        ASSERT_TRUE(ShowsColours(256));
    }
    // What every pixel of the library shows.
    std::vector<std::vector<bmp::Rgb>> Look() {
        const LibraryColours colours(editor.Doc());
        std::vector<std::vector<bmp::Rgb>> look;
        for (int i = 0; i < editor.Doc().m_bitmaps.GetSize(); ++i) {
            look.emplace_back();
            for (std::uint8_t p : zebtest::PixelsOf(editor.Doc().m_bitmaps[i]->GetSafeHandle()))
                look.back().push_back(colours[p]);
        }
        return look;
    }
    zebtest::Bytes Pixels(int entry) { return zebtest::PixelsOf(editor.Doc().m_bitmaps[entry]->GetSafeHandle()); }
    // Presses on one swatch, moves over another (pressing Shift there when
    // asked) and reports the status line, releases.
    QString Drag(int from, int to, Qt::KeyboardModifiers modifiers) {
        QWidget* grid = Palette().Grid();
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, QtPaletteWindow::CentreOf(from));
        QTest::mouseMove(grid, QtPaletteWindow::CentreOf(to));
        if (modifiers & Qt::ShiftModifier) QTest::keyPress(grid, Qt::Key_Shift, Qt::ShiftModifier);
        const QString during = Palette().StatusText();
        QTest::mouseRelease(grid, Qt::LeftButton, modifiers, QtPaletteWindow::CentreOf(to));
        if (modifiers & Qt::ShiftModifier) QTest::keyRelease(grid, Qt::Key_Shift);
        ProcessEvents();  // the swap runs from the event loop
        return during;
    }
    // Ctrl+Z in the main window, then the library as a save writes it.
    zebtest::Bytes UndoAndSave() {
        QTest::keyClick(editor.ViewWidget(), Qt::Key_Z, Qt::ControlModifier);
        ProcessEvents();
        const fs::path again = editor.Folder() / "after-undo.zeb";
        EXPECT_TRUE(editor.Doc().OnSaveDocument(again.string()));
        return zebtest::ReadFile(again);
    }

    fs::path file;
    zebtest::Bytes saved;
};

}  // namespace

TEST_F(PaletteEditingTest, DraggingASwatchSwapsKeepingTheLookAndUndoGivesBackTheFile) {
    const auto look = Look();
    const QString during = Drag(1, 3, Qt::NoModifier);
    EXPECT_EQ(during.toStdString(), "Swap 1 and 3 with their pixels: the pictures stay the same (Shift: the colours only)");
    EXPECT_EQ(Look(), look);
    EXPECT_EQ(Pixels(0), zebtest::Bytes(16, 3));
    EXPECT_EQ(Pixels(1), zebtest::Bytes(6, 1));
    EXPECT_TRUE(editor.Doc().IsModified());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Palette().Colours()[3] == 0xFC0000u; }, 3000)) << "the window follows";
    EXPECT_TRUE(UndoAndSave() == saved);
    EXPECT_EQ(Look(), look);
}

TEST_F(PaletteEditingTest, ShiftDragSwapsTheColoursOnly) {
    const QString during = Drag(1, 3, Qt::ShiftModifier);
    EXPECT_EQ(during.toStdString(),
              "Swap the colours of 1 and 3 only: their pixels keep their indices, so the pictures change");
    EXPECT_EQ(Pixels(0), zebtest::Bytes(16, 1));
    EXPECT_EQ(LibraryColours(editor.Doc())[1], (bmp::Rgb{0, 0, 252}));
    EXPECT_EQ(Look()[0][0], (bmp::Rgb{0, 0, 252})) << "the red entry is blue now";
    EXPECT_TRUE(UndoAndSave() == saved);
}

TEST_F(PaletteEditingTest, DoubleClickOrEnterEditsAColourInSixBits) {
    QString title;
    WhenModal<QColorDialog>([&](QColorDialog* dialog) {
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0)) << "starts from the colour at the full range";
        dialog->setCurrentColor(QColor(255, 3, 130));
        dialog->accept();
    });
    QTest::mouseDClick(Palette().Grid(), Qt::LeftButton, Qt::NoModifier, QtPaletteWindow::CentreOf(1));
    ProcessEvents();
    EXPECT_EQ(title.toStdString(), "Colour of Index 1 (the library keeps six bits a component: 0 to 63)");
    EXPECT_EQ(LibraryColours(editor.Doc())[1], (bmp::Rgb{252, 0, 128}));
    EXPECT_EQ(Pixels(0), zebtest::Bytes(16, 1));
    EXPECT_EQ(StatusOver(1), "Index 1: #ff0082, six-bit 63 0 32, 16 pixels in 1 entry");
    EXPECT_TRUE(UndoAndSave() == saved);

    // Enter on the current swatch (chosen with a click) asks too; Cancel changes nothing.
    QTest::mouseClick(Palette().Grid(), Qt::LeftButton, Qt::NoModifier, QtPaletteWindow::CentreOf(3));
    bool asked = false;
    WhenModal<QColorDialog>([&](QColorDialog* dialog) {
        asked = dialog->windowTitle().startsWith("Colour of Index 3");
        dialog->reject();
    });
    QTest::keyClick(Palette().Grid(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(editor.Doc().IsModified());
}

TEST_F(PaletteWindowTest, OpensBesideTheMainWindowInsideTheScreenAndEscapeClosesIt) {
    const QRect screen = editor.Window()->screen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint at;
        bool right;
    };
    for (const Case& c : {Case{"room on the right", screen.topLeft() + QPoint(20, 30), true},
                          Case{"at the right edge", QPoint(screen.right() - 320, screen.top() + 30), false}}) {
        SCOPED_TRACE(c.name);
        editor.Window()->resize(300, 240);
        editor.Window()->move(c.at);
        ProcessEvents();
        Palette().Show(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Palette().Window()));
        const QRect main = editor.Window()->frameGeometry(), palette = Palette().Window()->frameGeometry();
        EXPECT_TRUE(screen.contains(palette)) << "inside the screen";
        if (c.right)
            EXPECT_GT(palette.left(), main.right());
        else
            EXPECT_LT(palette.right(), main.left());
        EXPECT_EQ(palette.top(), main.top());
        QTest::keyClick(Palette().Grid(), Qt::Key_Escape);
        ProcessEvents();
        EXPECT_FALSE(Palette().IsVisible());
    }
}

// The Palette menu as a user takes it: Load Palette... asks for a file and
// whether to keep the indices, each operation is one step that Ctrl+Z takes
// back to the saved file, and Save Palette As... writes the chosen form.
TEST_F(PaletteEditingTest, PaletteMenuLoadsSortsAndSaves) {
    auto choose = [&](UINT id) { ASSERT_TRUE(editor.Choose(3, id)) << id; };
    // Blue, then red: remapped, the red entry's pixels go to 1, the blue one's to 0.
    const fs::path gpl = editor.Folder() / "menu.gpl";
    zebtest::WriteText(gpl, "GIMP Palette\n  0   0 255\n255   0   0\n");
    prompts.AnswerFile(gpl.string());
    prompts.AnswerBox(IDNO);
    choose(ID_PALETTE_LOAD);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].title, "Load Palette");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text.rfind("Keep the pixels' indices?", 0), 0u);
    EXPECT_EQ(prompts.asked[0].type & 0x0F, MB_YESNOCANCEL);
    EXPECT_EQ(Pixels(0), zebtest::Bytes(16, 1));
    EXPECT_EQ(Pixels(1), zebtest::Bytes(6, 0));
    EXPECT_TRUE(editor.Doc().IsModified());
    EXPECT_TRUE(UndoAndSave() == saved);

    // Yes keeps the indices: the red entry shows blue.
    prompts.AnswerFile(gpl.string());
    prompts.AnswerBox(IDYES);
    choose(ID_PALETTE_LOAD);
    EXPECT_EQ(Pixels(0), zebtest::Bytes(16, 1));
    EXPECT_EQ(Look()[0][0], (bmp::Rgb{252, 0, 0}));
    EXPECT_EQ(Look()[1][0], (bmp::Rgb{0, 0, 0})) << "index 3 is past the file's two colours";
    EXPECT_TRUE(UndoAndSave() == saved);

    const auto look = Look();
    for (UINT id : {ID_PALETTE_SORT_HUE, ID_PALETTE_SORT_LIGHTNESS, ID_PALETTE_SORT_USE, ID_PALETTE_COMPACT}) {
        SCOPED_TRACE(id);
        choose(id);
        EXPECT_EQ(Look(), look);
        EXPECT_TRUE(editor.Doc().IsModified());
        EXPECT_TRUE(UndoAndSave() == saved);
    }

    // An Adobe table, at the full range: red at 1 is ff 00 00.
    const fs::path act = editor.Folder() / "out.act";
    prompts.AnswerFile(act.string());
    choose(ID_PALETTE_SAVE_AS);
    const zebtest::Bytes table = zebtest::ReadFile(act);
    ASSERT_EQ(table.size(), 768u);
    EXPECT_EQ(zebtest::Bytes(table.begin() + 3, table.begin() + 12), (zebtest::Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255}));
    EXPECT_FALSE(editor.Doc().IsModified()) << "saving the palette changes nothing";
}
