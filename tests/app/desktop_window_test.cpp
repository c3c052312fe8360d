// The editor's window on the desktop: files dropped on it (images imported,
// libraries opened, in the order dropped) and the size of a first window.
#include <QGuiApplication>
#include <QScreen>

#include "platform/framework/FrameWnd.h"
#include "tests/support/editor_app.h"
#include "tests/support/file_drop.h"
#include "tests/support/programs.h"
#include "tests/support/private_fixture.h"

namespace fs = std::filesystem;
using namespace zebtest;

namespace {

class DesktopWindow : public EditorTest {};

const fs::path kFixtures = fs::path(ZEB_SOURCE_DIR) / "tests/fixtures/png";

// A drop, then the events it queued.
void Drop(QWidget* window, const std::vector<std::string>& paths) {
    DropFileUrls(window, paths);
    ProcessEvents();
}

gdi::SIZE SizeOf(gdi::CBitmap* bitmap) {
    gdi::BITMAP bm{};
    bitmap->GetBitmap(&bm);
    return {bm.bmWidth, bm.bmHeight};
}

}  // namespace

TEST_F(DesktopWindow, DroppedImagesGoIntoTheLibraryOpenAtThatMoment) {
    const fs::path library = editor.Folder() / "dropped.zeb";
    zebtest::WriteFile(library, zebtest::LibraryBytes({{12, 8, 1}, {6, 14, 2}}));
    // A PNG by content whatever its name says.
    const fs::path renamed = editor.Folder() / "picture.zeb";
    fs::copy_file(kFixtures / "im-rgb-interlaced-9.png", renamed, fs::copy_options::overwrite_existing);

    prompts.AnswerBox(IDNO);  // the untitled library, changed by the first image, is not saved
    Drop(editor.Window(), {zebtest::PrivateFixture(kFixtures / "pil-p4-5.png").string(), library.string(), renamed.string()});

    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Save changes to Untitled?");
    CZEBkitDoc& doc = editor.Doc();
    EXPECT_EQ(doc.GetPathName(), library.string());
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 3);
    EXPECT_EQ(SizeOf(doc.m_bitmaps[2]).cx, 9);
    EXPECT_EQ(SizeOf(doc.m_bitmaps[2]).cy, 3);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DesktopWindow, ADroppedImageThatIsNotSoundIsReportedByName) {
    const fs::path bad = editor.Folder() / "broken.png";
    zebtest::WriteFile(bad, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0});
    prompts.AnswerBox(IDOK);
    Drop(editor.Window(), {bad.string()});
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, bad.string() + " has a bad format.\nThe file ends inside the image data.");
    EXPECT_EQ(editor.Doc().m_bitmaps.GetSize(), 0);
    EXPECT_FALSE(editor.Doc().IsModified());
}

TEST_F(DesktopWindow, AFirstWindowTakesTwoThirdsOfTheScreenAndAtLeast640By480) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize want = QSize(640, 480).expandedTo(QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    CFrameWnd frame;
    CREATESTRUCT cs;
    cs.style = WS_OVERLAPPEDWINDOW;
    cs.lpszName = "first";
    ASSERT_TRUE(frame.CreateEx(cs));
    EXPECT_EQ(WidgetOf(frame.GetImpl())->size(), want);
    frame.DestroyWindow();
}
