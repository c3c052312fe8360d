// Long work in the running editor shows its progress in the status bar with
// the busy cursor, lets the window repaint, lets no command in meanwhile, and
// ends with the same library as quick work would.
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include "library/ZEBkitDoc.h"
#include "platform/framework/Progress.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/editor_app.h"
#include "tests/support/library_test.h"
#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"

using namespace zebtest;

namespace {

// Entries of assorted small shapes, more than one load batch of them.
Bytes ManyEntries() {
    constexpr unsigned kCount = 4100;
    FileBuilder file;
    file.Header(FileBuilder::Palette::Distinct).Word(kCount);
    for (unsigned k = 0; k < kCount; ++k) {
        const unsigned width = k % 5 + 1, height = k % 3 + 1;
        file.Entry(width, height, FileBuilder::PatternColumns(width, height, int(k)));
    }
    return file.bytes;
}

// What the message line showed whenever the window painted it, and whether
// the busy cursor was up then.
class PaintedStatus : public QObject {
public:
    explicit PaintedStatus(QLabel* line) : m_line(line) { qApp->installEventFilter(this); }
    ~PaintedStatus() override { qApp->removeEventFilter(this); }
    std::vector<std::string> texts;
    bool busyCursor = false;
    std::function<void()> onFirstPaint;  // runs once, in the middle of the work

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_line && event->type() == QEvent::Paint) {
            texts.push_back(m_line->text().toStdString());
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyCursor = busyCursor || (cursor && cursor->shape() == Qt::WaitCursor);
            if (onFirstPaint) std::exchange(onFirstPaint, nullptr)();
        }
        return false;
    }

private:
    QLabel* m_line;
};

class ProgressTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CProgress::SetDelayForTesting(std::chrono::milliseconds(0));  // shown at the first step
    }
    void TearDown() override {
        CProgress::SetDelayForTesting(std::chrono::milliseconds(500));
        EditorTest::TearDown();
    }
    QLabel* MessageLine() {
        const auto labels = editor.Window()->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        return labels.isEmpty() ? nullptr : labels.front();
    }
    static bool Shows(const std::vector<std::string>& texts, const std::string& action) {
        for (const std::string& t : texts)
            if (t.rfind(action + "... ", 0) == 0 && t.back() == '%') return true;
        return false;
    }
};

// A load and a save that show progress give the same library: the file
// saved again is byte for byte the file loaded. Afterwards the message
// line is back to "Ready" and the cursor to normal.
TEST_F(ProgressTest, LoadAndSaveShowProgressAndKeepTheLibrary) {
    const Bytes original = ManyEntries();
    const auto in = editor.Folder() / "many.zeb", out = editor.Folder() / "many-again.zeb";
    WriteFile(in, original);
    struct Step {
        const char* action;
        UINT command;
        std::filesystem::path path;
    };
    for (const Step& step : {Step{"Loading", ID_FILE_OPEN, in}, Step{"Saving", ID_FILE_SAVE_AS, out}}) {
        SCOPED_TRACE(step.action);
        PaintedStatus painted(MessageLine());
        prompts.AnswerFile(step.path.string());
        editor.Frame().OnMenuCommand(step.command);
        EXPECT_TRUE(Shows(painted.texts, step.action));
        EXPECT_TRUE(painted.busyCursor);
        EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 4100);
    EXPECT_TRUE(ReadFile(out) == original);
}

// An import and a paste that show progress make the same entry as ones that
// show none.
TEST_F(ProgressTest, ImportAndPasteShowProgressAndMakeTheSameEntry) {
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.colours = Greys(256);
    spec.pixels = Rows8(3, {{1, 2, 3}, {4, 5, 6}});
    const auto bmp = editor.Folder() / "six.bmp";
    WriteFile(bmp, BuildBmp(spec));
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.setPixel(x, y, qRgb(40 * x, 90 * y, 200));
    struct Work {
        const char* action;
        std::function<void()> run;
    };
    const Work works[] = {
        {"Importing",
         [&] {
             prompts.AnswerFile(bmp.string());
             editor.Frame().OnMenuCommand(ID_FILE_IMPORT_BITMAP);
         }},
        {"Pasting",
         [&] {
             QGuiApplication::clipboard()->setImage(picture);
             editor.Frame().OnMenuCommand(ID_EDIT_PASTE);
         }},
    };
    for (const Work& work : works) {
        SCOPED_TRACE(work.action);
        editor.Reset();
        // The first one makes the library's palette; the next two map onto it.
        const std::chrono::milliseconds never(3600000), atOnce(0);
        for (const auto delay : {never, atOnce, never}) {
            CProgress::SetDelayForTesting(delay);
            PaintedStatus painted(MessageLine());
            work.run();
            EXPECT_EQ(Shows(painted.texts, work.action), delay == atOnce);
        }
        ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 3);
        EXPECT_TRUE(PixelsOf(*editor.Doc().m_bitmaps[1]) == PixelsOf(*editor.Doc().m_bitmaps[2]));
        EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
        editor.Doc().SetModifiedFlag(FALSE);
    }
}

// A palette change that moves pixels (a loaded palette the pixels go to the
// nearest colours of, a sort) and its undo show progress when they run long,
// from the Palette menu, and leave the same pixels as quick ones.
TEST_F(ProgressTest, PaletteRemapShowsProgressAndGivesTheSamePixels) {
    const auto in = editor.Folder() / "remap.zeb", gpl = editor.Folder() / "four.gpl";
    WriteFile(in, ManyEntries());
    WriteText(gpl, "GIMP Palette\n  0   0   0\n255   0   0\n  0 255   0\n255 255 255\n");
    auto entryPixels = [&] {
        std::vector<Bytes> all;
        for (int k = 0; k < editor.Doc().m_bitmaps.GetSize(); ++k) all.push_back(PixelsOf(*editor.Doc().m_bitmaps[k]));
        return all;
    };
    struct Command {
        const char* name;
        UINT id;
        std::function<void()> answers;
    };
    const Command commands[] = {
        {"load palette, pixels remapped", ID_PALETTE_LOAD,
         [&] {
             prompts.AnswerFile(gpl.string());
             prompts.AnswerBox(IDNO);
         }},
        {"sort by hue", ID_PALETTE_SORT_HUE, [] {}},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        CProgress::SetDelayForTesting(std::chrono::milliseconds(3600000));
        editor.Doc().SetModifiedFlag(FALSE);
        prompts.AnswerFile(in.string());
        editor.Frame().OnMenuCommand(ID_FILE_OPEN);
        ASSERT_EQ(editor.Doc().m_bitmaps.GetSize(), 4100);
        const std::vector<Bytes> before = entryPixels();
        std::vector<std::vector<Bytes>> after;
        for (const bool shown : {false, true}) {
            CProgress::SetDelayForTesting(std::chrono::milliseconds(shown ? 0 : 3600000));
            PaintedStatus painted(MessageLine());
            command.answers();
            ASSERT_TRUE(editor.Choose(3, command.id));
            EXPECT_EQ(Shows(painted.texts, "Remapping"), shown);
            EXPECT_TRUE(!shown || painted.busyCursor);
            after.push_back(entryPixels());
            PaintedStatus undone(MessageLine());
            editor.Frame().OnMenuCommand(ID_EDIT_UNDO);
            EXPECT_EQ(Shows(undone.texts, "Remapping"), shown);
            EXPECT_TRUE(entryPixels() == before);
            EXPECT_EQ(editor.PaneZero().toStdString(), "Ready");
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
        EXPECT_FALSE(after[0] == before) << "the pixels moved";
        EXPECT_TRUE(after[1] == after[0]);
    }
}

// A command chosen while a load runs (here from the menu, as the window
// repaints in the middle of it) waits for the load, then runs.
TEST_F(ProgressTest, CommandChosenDuringALoadWaitsForIt) {
    const auto in = editor.Folder() / "many-wait.zeb";
    WriteFile(in, ManyEntries());
    PaintedStatus painted(MessageLine());
    painted.onFirstPaint = [&] {
        QMenu* file = editor.OpenPopup(0);
        QAction* newFile = Editor::ActionFor(file, ID_FILE_NEW);
        ASSERT_NE(newFile, nullptr);
        newFile->trigger();
    };
    prompts.AnswerFile(in.string());
    editor.Frame().OnMenuCommand(ID_FILE_OPEN);
    EXPECT_EQ(painted.onFirstPaint, nullptr);  // the window did paint during the load
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 4100);
    ProcessEvents();
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 0);  // New ran once the load was over
}

}  // namespace
