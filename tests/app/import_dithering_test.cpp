// File > Import Dithering: the way chosen in the real submenu is checked
// there, kept in the settings, and used by File > Import Bitmap..., whose
// entries come out as zebtool pack makes them with the same --dither.
#include <QtTest/QTest>

#include <string>

#include "library/ImportBitmap.h"
#include "resources/Resource.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/editor_app.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

// The order matters: Checked() returns its flags in this order, and the tests compare them by
// position, so {false, false, true} means Floyd-Steinberg.
constexpr UINT kDitherItems[] = {ID_FILE_DITHER_NONE, ID_FILE_DITHER_ORDERED, ID_FILE_DITHER_FLOYD_STEINBERG};

// Drives the real menus over two bitmaps written before each test. Choose() and Checked() both
// reach the submenu through DitherMenu(), so each call opens it afresh and sees the state of that
// moment.
class ImportDitheringTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A first import that gives four greys, then a grey ramp that falls between them.
        BmpSpec coarse;
        coarse.clrUsed = 4;
        coarse.colours = Greys(4);
        coarse.pixels = Rows8(1, {{0}});
        WriteFile(editor.Folder() / "coarse.bmp", BuildBmp(coarse));
        BmpSpec ramp;
        ramp.width = 24;
        ramp.height = 6;
        ramp.bitCount = 24;
        // One row runs from black to white in 24 steps, with the same value in all three
        // components: x = 0 gives 0, x = 1 gives 11, x = 12 gives 133 and x = 23 gives 255. A row
        // is 72 bytes, a multiple of four, so it needs no BMP padding.
        for (int y = 0; y < ramp.height; ++y)
            for (int x = 0; x < ramp.width; ++x)
                for (int c = 0; c < 3; ++c) ramp.pixels.push_back(std::uint8_t(x * 255 / (ramp.width - 1)));
        WriteFile(editor.Folder() / "ramp.bmp", BuildBmp(ramp));
    }
    void TearDown() override {
        // The choice outlives a test, and the tests end with something other than none chosen.
        // Without this, a later test that expects none at the start would depend on the order of
        // the run.
        SetImportDithering(Dither::None);
        EditorTest::TearDown();
    }
    // File > Import Dithering, opened as the user opens it.
    QMenu* DitherMenu() {
        QMenu* file = editor.OpenPopup(0);
        for (QAction* a : file->actions())
            if (a->menu() && a->text() == "Import &Dithering") {
                // The submenu is never popped up on screen, so the signal Qt sends before showing
                // a menu is emitted by hand.
                emit a->menu()->aboutToShow();
                return a->menu();
            }
        ADD_FAILURE() << "no Import Dithering submenu";
        // Checked() then returns an empty vector, which matches no expected one, and Choose()
        // stops at its assertion.
        return nullptr;
    }
    // Which of the three items shows checked.
    std::vector<bool> Checked() {
        std::vector<bool> checked;
        if (QMenu* menu = DitherMenu()) {
            for (UINT id : kDitherItems) checked.push_back(Editor::ActionFor(menu, id)->isChecked());
            emit menu->aboutToHide();
        }
        return checked;
    }
    void Choose(UINT id) {
        QMenu* menu = DitherMenu();
        ASSERT_NE(menu, nullptr);
        Editor::ActionFor(menu, id)->trigger();
        emit menu->aboutToHide();
        ProcessEvents();
    }
    void ImportThroughTheMenu(const std::vector<CString>& paths) {
        // Queued before the trigger, because the command asks for its files while it runs.
        prompts.fileAnswers.push_back(FileDialogResult{true, paths});
        QMenu* file = editor.OpenPopup(0);
        Editor::ActionFor(file, ID_FILE_IMPORT_BITMAP)->trigger();
        emit file->aboutToHide();
        ProcessEvents();
    }
};

TEST_F(ImportDitheringTest, TheChoiceIsCheckedAndKeptInTheSettings) {
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false})) << "none until chosen";
    Choose(ID_FILE_DITHER_FLOYD_STEINBERG);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(theApp.GetProfileString("Settings", "ImportDithering"), "floyd-steinberg");
    Choose(ID_FILE_DITHER_ORDERED);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(theApp.GetProfileString("Settings", "ImportDithering"), "ordered");
    // A name this program does not know reads as none.
    theApp.WriteProfileString("Settings", "ImportDithering", "sparkles");
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
}

TEST_F(ImportDitheringTest, ImportBitmapDithersAsZebtoolPackDoes) {
    const struct {
        UINT item;
        const char* name;
    } cases[] = {{ID_FILE_DITHER_NONE, "none"}, {ID_FILE_DITHER_ORDERED, "ordered"},
                 {ID_FILE_DITHER_FLOYD_STEINBERG, "floyd-steinberg"}};
    // Both programs get coarse before ramp: the first import settles the greys that the second has
    // to be fitted to.
    const std::string coarse = (editor.Folder() / "coarse.bmp").string(), ramp = (editor.Folder() / "ramp.bmp").string();
    std::vector<Bytes> libraries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty library, so that coarse is again the first import and the count
        // of two entries holds.
        editor.Reset();
        Choose(c.item);
        const std::size_t steps = editor.Doc().GetHistory().StepCount();
        ImportThroughTheMenu({coarse, ramp});
        EXPECT_TRUE(prompts.asked.empty());
        ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 2);
        EXPECT_EQ(editor.Doc().GetHistory().StepCount(), steps + 2) << "one undo step per file";
        EXPECT_TRUE(editor.Doc().IsModified());

        const fs::path mine = editor.Folder() / (std::string(c.name) + " editor.zeb");
        const fs::path theirs = editor.Folder() / (std::string(c.name) + " zebtool.zeb");
        ASSERT_TRUE(editor.Doc().OnSaveDocument(mine.string()));
        const ProgramRun run = RunCommand(Quote(ZebtoolPath()) + " pack --dither " + c.name + " " + Quote(theirs.string()) +
                                              " " + Quote(coarse) + " " + Quote(ramp),
                                          editor.Folder());
        ASSERT_EQ(run.status, 0) << run.err;
        // Compared byte for byte, so a difference in palette, pixels or entry order would show.
        EXPECT_EQ(ReadFile(mine), ReadFile(theirs));
        libraries.push_back(ReadFile(mine));
    }
    // Had both programs ignored the choice, the comparisons above would still pass; these three
    // rule that out. The indices follow the order of cases: none, ordered, Floyd-Steinberg.
    EXPECT_NE(libraries[0], libraries[1]) << "the ramp is dithered at all";
    EXPECT_NE(libraries[0], libraries[2]);
    EXPECT_NE(libraries[1], libraries[2]);
}

}  // namespace
