// View > Palette: the library palette as a 16 x 16 grid of swatches in a
// modeless window, chosen through the real menu, following the library
// through New, Open and a first import, with the colour under the pointer
// on its status line.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QtTest/QTest>

#include <cstdio>

#include "library/ImportBitmap.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtPaletteWindow.h"
#include "resources/Resource.h"
#include "tests/support/editor_app.h"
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
    EXPECT_EQ(StatusOver(1), "Index 1: #fc0000 (252, 0, 0)");
    EXPECT_EQ(StatusOver(16 * 15 + 15), "Index 255: #808080 (128, 128, 128)");
    EXPECT_EQ(StatusOver(4), "Index 4: #fcfc00 (252, 252, 0)");

    theApp.OnFileNew();
    EXPECT_TRUE(ShowsColours(256));

    // The first import gives the library the file's own palette: seven colours,
    // padded to 16; the slots past them keep the colours the display holds.
    ASSERT_TRUE(ImportBitmapFile(editor.Doc(), zebtest::PrivateFixture(fs::path(ZEB_SOURCE_DIR) / "tests/fixtures/png/pil-p4-3.png").string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Palette().Colours()[0] == 0x804020u; }, 3000));
    EXPECT_EQ(Palette().Colours().size(), 256u);
    EXPECT_EQ(StatusOver(255), "Index 255: #808080 (128, 128, 128)") << "the opened library's colour, still on the display";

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
        EXPECT_EQ(ZebtoolColours(saved, editor.Folder()), stored);
    }
    QGuiApplication::clipboard()->clear();
}
