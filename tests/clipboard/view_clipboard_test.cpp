// Cut, copy and paste in the strip view on the real clipboard: the library,
// the selection, the modified flag and the repaint after each, and a
// clipboard that refuses.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "tests/support/fake_clipboard.h"
#include "platform/framework/CommandIds.h"
#include "tests/support/strip_view.h"

using namespace zebtest;
using zebtest::ABC;
using zebtest::Order;
using zebtest::Strip;

namespace {

// Sends the strip view its edit commands through OnCmdMsg and checks what each leaves behind:
// entries, selection, modified flag, scroll size, repaints and the clipboard. The first fixture
// works on the system clipboard; the second uses a fake whose switches make opening or publishing
// fail, and counts live bitmaps to find leaks. Each Strip brings its own document, view and
// window, so what carries over between steps is the clipboard and the display's objects.
class ViewClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        gdi::ResetDisplay();
        ClearClipboard();
    }
    void TearDown() override { ClearClipboard(); }
    static void Run(Strip& strip, UINT id) { strip.view.OnCmdMsg(id, CN_COMMAND, nullptr); }
    // Sends the update notification instead of the command: the handler answers by setting `ui`,
    // and nothing is cut, copied or pasted.
    static bool Enabled(Strip& strip, UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        strip.view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        return ui.m_bEnabled;
    }
    static gdi::SIZE Extent(Strip& strip) { return strip.view.GetTotalSize(); }
};

TEST_F(ViewClipboard, CutOfTheOnlyEntryThenPasteBringsItBack) {
    Strip strip({{12, 7}});
    const Snapshot original = Take(*strip.doc.m_bitmaps[0]);
    // Noted before the cut, because the entry is gone afterwards and the handle is then found on
    // the clipboard.
    const gdi::HBITMAP handle = *strip.doc.m_bitmaps[0];
    strip.view.m_nSelected = 0;
    Run(strip, ID_EDIT_CUT);
    EXPECT_EQ(strip.doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(strip.view.m_nSelected, -1);
    EXPECT_TRUE(strip.doc.IsModified());
    EXPECT_EQ(strip.window->invalidations, 1);
    EXPECT_TRUE(strip.window->wholeAndErased);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), handle) << "cut hands over the entry's own bitmap";
    CloseClipboard();

    Run(strip, ID_EDIT_PASTE);
    ASSERT_EQ(strip.doc.m_bitmaps.GetSize(), 1);
    EXPECT_NE(gdi::HBITMAP(*strip.doc.m_bitmaps[0]), handle) << "paste makes a duplicate";
    EXPECT_EQ(Take(*strip.doc.m_bitmaps[0]), original);
    EXPECT_EQ(strip.view.m_nSelected, -1);
    // Each entry takes a gap of 10 and its own width, so one entry 12 wide gives 22.
    EXPECT_EQ(Extent(strip).cx, 10 + 12);
}

TEST_F(ViewClipboard, CutOfTheFirstOfThreeShiftsTheOthersDown) {
    Strip strip(ABC());
    strip.view.m_nSelected = 0;
    Run(strip, ID_EDIT_CUT);
    EXPECT_EQ(Order(strip.doc), "BC");
    EXPECT_EQ(strip.view.m_nSelected, -1);
    // A took 10 + 32 = 42; without it, B and C leave 26 + 74 = 100.
    EXPECT_EQ(Extent(strip).cx, (10 + 16) + (10 + 64)) << "the scroll range follows";
    EXPECT_EQ(Extent(strip).cy, 10 + 40);
}

TEST_F(ViewClipboard, CopyThenPasteTwiceAppendsTwoDuplicates) {
    Strip strip(ABC());
    strip.view.m_nSelected = 1;
    Run(strip, ID_EDIT_COPY);
    EXPECT_EQ(strip.view.m_nSelected, 1) << "copy keeps the selection";
    EXPECT_FALSE(strip.doc.IsModified()) << "and the modified flag";
    // Copy repaints once, though neither the entries nor the selection change.
    EXPECT_EQ(strip.window->invalidations, 1);
    EXPECT_EQ(Order(strip.doc), "ABC");

    Run(strip, ID_EDIT_PASTE);
    Run(strip, ID_EDIT_PASTE);
    EXPECT_EQ(Order(strip.doc), "ABCBB");
    EXPECT_TRUE(strip.doc.IsModified());
    EXPECT_EQ(strip.view.m_nSelected, -1);
    // The pastes land at 3 and 4. They hold equal pixels under different handles, so deleting one
    // entry cannot take the other's bitmap.
    EXPECT_EQ(Take(*strip.doc.m_bitmaps[4]), Take(*strip.doc.m_bitmaps[1]));
    EXPECT_NE(gdi::HBITMAP(*strip.doc.m_bitmaps[3]), gdi::HBITMAP(*strip.doc.m_bitmaps[4]));
    // The three entries take 42 + 26 + 74 = 142, and each copy of B adds 26, which makes 194.
    EXPECT_EQ(Extent(strip).cx, 42 + 26 + 74 + 26 + 26);
}

TEST_F(ViewClipboard, SelectionNamingNoEntryTouchesNothing) {
    PutOnClipboard(3, 3, 8);
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY}) {
        Strip strip(ABC());
        // One past the last entry, as A, B and C are 0 to 2. The index has to be checked before
        // the clipboard is emptied, or the bitmap 3 wide put there above would be lost.
        strip.view.m_nSelected = 3;
        Run(strip, id);
        EXPECT_EQ(Order(strip.doc), "ABC");
        EXPECT_EQ(strip.view.m_nSelected, 3);
        EXPECT_EQ(strip.window->invalidations, 0);
        EXPECT_EQ(ClipboardWidth(), 3) << "the clipboard is not emptied";
    }
}

TEST_F(ViewClipboard, EnablingFollowsSelectionAndClipboard) {
    Strip strip(ABC());
    EXPECT_FALSE(Enabled(strip, ID_EDIT_CUT));
    EXPECT_FALSE(Enabled(strip, ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(strip, ID_EDIT_PASTE));
    strip.view.m_nSelected = 2;
    EXPECT_TRUE(Enabled(strip, ID_EDIT_CUT));
    EXPECT_TRUE(Enabled(strip, ID_EDIT_COPY));

    // Another program puts an image there, then text.
    auto* mime = new QMimeData;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(40, 50, 60));
    // An image in memory, without encoded bytes, must enable Paste too. The clipboard takes over
    // `mime` below.
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(Enabled(strip, ID_EDIT_PASTE));
    QGuiApplication::clipboard()->setText("no image");
    EXPECT_FALSE(Enabled(strip, ID_EDIT_PASTE));
}

TEST_F(ViewClipboard, PasteWithNothingThereChangesNothing) {
    Strip strip(ABC());
    strip.view.m_nSelected = 1;
    // Run does not ask Enabled first, so the command itself has to cope with an empty clipboard.
    Run(strip, ID_EDIT_PASTE);
    EXPECT_EQ(Order(strip.doc), "ABC");
    EXPECT_EQ(strip.view.m_nSelected, 1);
    EXPECT_FALSE(strip.doc.IsModified());
    EXPECT_EQ(strip.window->invalidations, 0);
}

// A clipboard that cannot be had, or cannot take the bitmap, costs no entry.
class RefusingClipboard : public FakeClipboardTest {
protected:
    static void Run(Strip& strip, UINT id) { strip.view.OnCmdMsg(id, CN_COMMAND, nullptr); }
};

TEST_F(RefusingClipboard, CutKeepsTheEntry) {
    // Two places to fail: the clipboard does not open at all, or it opens and then refuses the
    // bitmap. A cut hands over the entry's own bitmap, so the entry may go only once the clipboard
    // has accepted it.
    for (bool open : {false, true}) {
        fake.allowOpen = open;
        fake.allowPublish = false;
        Strip strip(ABC());
        const std::size_t bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
        strip.view.m_nSelected = 1;
        Run(strip, ID_EDIT_CUT);
        EXPECT_EQ(Order(strip.doc), "ABC") << open;
        EXPECT_FALSE(strip.doc.IsModified());
        EXPECT_EQ(strip.view.m_nSelected, 1);
        // The same count means that the entry's bitmap was not destroyed and no extra one was left
        // behind.
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), bitmaps);
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    }
}

TEST_F(RefusingClipboard, CopyAndPasteLeaveNoBitmapBehind) {
    fake.allowPublish = false;
    fake.foreignForm = FormOf(3, 3, 8);
    Strip strip(ABC());
    const std::size_t bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    strip.view.m_nSelected = 0;
    Run(strip, ID_EDIT_COPY);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), bitmaps) << "the refused duplicate is destroyed";

    fake.allowOpen = false;
    Run(strip, ID_EDIT_PASTE);
    EXPECT_EQ(Order(strip.doc), "ABC");
    // Without an open clipboard the other program's data must not even be asked for.
    EXPECT_EQ(fake.fetches, 0);
    fake.allowOpen = true;
    Run(strip, ID_EDIT_PASTE);
    EXPECT_EQ(strip.doc.m_bitmaps.GetSize(), 4);
    // The paste decodes the foreign form into one bitmap and duplicates it for the new entry;
    // after the close only the duplicate is left, hence one more.
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), bitmaps + 1) << "the snapshot went at close";
}

TEST_F(RefusingClipboard, CutOfSeveralKeepsThemAllAndCopyLeavesNoDuplicate) {
    fake.allowPublish = false;
    Strip strip(ABC());
    const std::size_t bitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    // Entries that are not neighbours, so a cut that removed one before the refusal would show in
    // the order, and a changed selection in the list.
    strip.view.SetSelection({0, 2});
    Run(strip, ID_EDIT_CUT);
    EXPECT_EQ(Order(strip.doc), "ABC");
    EXPECT_FALSE(strip.doc.IsModified());
    EXPECT_EQ(strip.view.GetSelection(), (std::vector<int>{0, 2}));
    Run(strip, ID_EDIT_COPY);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), bitmaps) << "the refused duplicates are destroyed";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

}  // namespace
