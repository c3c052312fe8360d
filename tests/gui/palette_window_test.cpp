// View > Palette: the library palette as a 16 x 16 grid of swatches in a
// modeless window, chosen through the real menu, following the library
// through New, Open and a first import, with the colour under the pointer
// on its status line.
#include <QtTest/QTest>

#include "library/ImportBitmap.h"
#include "platform/qt/QtPaletteWindow.h"
#include "resources/Resource.h"
#include "tests/gui/editor_app_fixture.h"
#include "tests/gui/startup_fixture.h"
#include "tests/support/private_fixture.h"

namespace fs = std::filesystem;
using namespace editor_test;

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

    // A new library has no palette: an empty grid and nothing to name.
    EXPECT_TRUE(ShowsColours(0));
    EXPECT_EQ(StatusOver(1), "");

    const fs::path library = editor.Folder() / "palette.zeb";
    startup_test::WriteFile(library, startup_test::LibraryBytes({{4, 4, 1}}));
    ASSERT_NE(theApp.OpenDocumentFile(library.string()), nullptr);
    ASSERT_TRUE(ShowsColours(256));
    EXPECT_EQ(Palette().Colours()[1], 0xFC0000u);
    EXPECT_EQ(Palette().Colours()[3], 0x0000FCu);
    EXPECT_EQ(StatusOver(1), "Index 1: #fc0000 (252, 0, 0)");
    EXPECT_EQ(StatusOver(16 * 15 + 15), "Index 255: #808080 (128, 128, 128)");
    EXPECT_EQ(StatusOver(4), "Index 4: #fcfc00 (252, 252, 0)");

    theApp.OnFileNew();
    EXPECT_TRUE(ShowsColours(0));

    // The first import gives the library the file's own palette: seven colours, padded to 16.
    ASSERT_TRUE(ImportBitmapFile(editor.Doc(), zebtest::PrivateFixture(fs::path(ZEB_SOURCE_DIR) / "tests/fixtures/png/pil-p4-3.png").string()));
    ASSERT_TRUE(ShowsColours(16));
    EXPECT_EQ(Palette().Colours()[0], 0x804020u);
    EXPECT_EQ(StatusOver(16), "") << "past the palette's end";

    EXPECT_TRUE(ChooseViewPalette());  // checked while shown; hides it
    EXPECT_FALSE(Palette().IsVisible());
    QMenu* view = editor.OpenPopup(2);
    EXPECT_FALSE(Editor::ActionFor(view, ID_VIEW_PALETTE)->isChecked());
    emit view->aboutToHide();
}
