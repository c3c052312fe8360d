// The edit commands as the user reaches them in the editor: Ctrl+X, Ctrl+C
// and Ctrl+V through the main frame's accelerators, which drop a command
// whose enabling says no.
#include <gtest/gtest.h>

#include "tests/support/fake_clipboard.h"
#include "app/ZEBkitApp.h"
#include "platform/framework/CommandIds.h"
#include "platform/framework/FrameWnd.h"
#include "tests/support/strip_view.h"
#include "view/ZEBkitView.h"

using namespace zebtest;

namespace {

// Drives the real main frame with key presses and checks the library's order, the selection, the
// modified flag and the clipboard. The application starts once and its window is shared by the
// tests, so SetUp puts the document, selection and clipboard back to a known state before each
// one.
class EditorKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!AfxGetMainWnd()) {
            ASSERT_TRUE(theApp.InitInstance());
        }
    }
    void SetUp() override {
        ASSERT_TRUE(Frame() && View());
        ClearClipboard();
        Doc()->DeleteContents();
        // Three entries, 9, 10 and 11 pixels wide, which Order reports as "ABC".
        for (gdi::BYTE tag : {1, 2, 3}) Doc()->AddBitmap(zebtest::MakeSolidEntry(8 + tag, 5, tag));
        // Cleared after the entries are added, so that a set flag can only come from the test's
        // own commands.
        Doc()->SetModifiedFlag(FALSE);
        View()->m_nSelected = -1;
    }
    void TearDown() override {
        ClearClipboard();
        if (Doc()) Doc()->DeleteContents();
    }
    static CFrameWnd* Frame() { return dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); }
    static CZEBkitView* View() { return dynamic_cast<CZEBkitView*>(Frame()->GetActiveView()); }
    static CZEBkitDoc* Doc() { return View()->GetDocument(); }
    static void Ctrl(UINT key) { Frame()->TranslateAccelerator(key, FVIRTKEY | FCONTROL); }
};

TEST_F(EditorKeys, WithoutSelectionCutAndCopyAreDisabledAndDoNothing) {
    // A width of 30 matches none of the entries, so a copy that slipped through would show in
    // ClipboardWidth.
    PutOnClipboard(30, 2, 8);

    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_CUT));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_COPY));
    Ctrl('X');
    Ctrl('C');
    EXPECT_EQ(zebtest::Order(*Doc()), "ABC");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(ClipboardWidth(), 30) << "the clipboard was not touched";
}

TEST_F(EditorKeys, WithoutBitmapPasteIsDisabledAndDoesNothing) {
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_EDIT_PASTE));
    Ctrl('V');
    EXPECT_EQ(zebtest::Order(*Doc()), "ABC");
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(EditorKeys, CutThenPasteMovesTheEntryToTheEnd) {
    View()->m_nSelected = 0;
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_CUT));
    Ctrl('X');
    EXPECT_EQ(zebtest::Order(*Doc()), "BC");
    EXPECT_EQ(View()->m_nSelected, -1);
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_EDIT_PASTE));
    Ctrl('V');
    EXPECT_EQ(zebtest::Order(*Doc()), "BCA");

    // In "BCA" index 1 is C. The copy keeps the selection, and the paste still goes to the end,
    // not next to the selected entry.
    View()->m_nSelected = 1;
    Ctrl('C');
    EXPECT_EQ(View()->m_nSelected, 1);
    Ctrl('V');
    EXPECT_EQ(zebtest::Order(*Doc()), "BCAC");
}

}  // namespace
