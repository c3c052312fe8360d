// The document's list operations: order, ownership and the modified flag.
#include <string>

#include "tests/support/library_test.h"
#include "tests/support/case_name.h"

namespace {

using zebtest::LibraryTest;

// Entries are told apart by width: Fill(4) gives widths 1 to 4, which Order reads back as "ABCD".
// Fill leaves the modified flag clear, and tests that expect FALSE after a refused change rely on
// that. GoogleTest builds a new fixture, and so a new doc, for each test.
class EntryListTest : public LibraryTest {
protected:
    void Fill(int count) { zebtest::FillLettered(doc, count); }
    std::string Order() { return zebtest::LetteredOrder(doc); }
    CZEBkitDoc doc;
};

TEST_F(EntryListTest, NewDocumentIsEmptyAndDeleteContentsChangesNothing) {
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
    // Clearing a document that holds neither entries nor a palette must be harmless and must not
    // mark it modified.
    doc.DeleteContents();
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(EntryListTest, RuntimeClassAndImportCommand) {
    const CRuntimeClass* cls = CZEBkitDoc::GetThisClass();
    EXPECT_STREQ(cls->m_lpszClassName, "CZEBkitDoc");
    EXPECT_TRUE(cls->IsDerivedFrom(CDocument::GetThisClass()));
    auto created = cls->CreateObject();
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<CZEBkitDoc*>(created.get()), nullptr);
    // The handler is only looked up in the message map, not run, so no file dialog is involved.
    EXPECT_NE(doc.GetMessageMap()->Find(MessageKind::Command, 32771), nullptr);
}

// The index `to` is the entry's place in the finished list, not in the list before the move: with
// 1 to 3 on ABCDE, B comes out to leave ACDE and goes back in at index 3, giving ACDBE. The order
// is read only where result is TRUE, so refused cases leave it empty.
struct MoveCase {
    int count, from, to;
    BOOL result;
    const char* order;
};

class MoveBitmapTest : public EntryListTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveBitmapTest, MovesOrRefusesWithoutChange) {
    const MoveCase& c = GetParam();
    Fill(c.count);
    // Both starting flags are needed: a refused move has to leave the flag as it was, and starting
    // from FALSE alone would not notice a refusal that cleared it.
    for (BOOL before : {FALSE, TRUE}) {
        doc.SetModifiedFlag(before);
        std::string start = Order();
        EXPECT_EQ(doc.MoveBitmap(c.from, c.to), c.result);
        EXPECT_EQ(Order(), c.result ? std::string(c.order) : start);
        EXPECT_EQ(doc.IsModified(), c.result ? TRUE : before);
        // Swapping the indices undoes the move exactly, so the second round starts from the
        // lettered order that c.order assumes. The flag this sets is overwritten at the top of the
        // loop.
        if (c.result) doc.MoveBitmap(c.to, c.from);  // back, for the second round
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveBitmapTest,
                         ::testing::Values(MoveCase{5, 1, 3, TRUE, "ACDBE"}, MoveCase{5, 3, 1, TRUE, "ADBCE"},
                                           MoveCase{3, 0, 2, TRUE, "BCA"}, MoveCase{3, 2, 0, TRUE, "CAB"},
                                           MoveCase{2, 0, 1, TRUE, "BA"}, MoveCase{3, 1, 1, FALSE, ""},
                                           MoveCase{3, -1, 1, FALSE, ""}, MoveCase{3, 3, 0, FALSE, ""},
                                           MoveCase{3, 0, 3, FALSE, ""}, MoveCase{3, 0, -1, FALSE, ""},
                                           MoveCase{0, 0, 0, FALSE, ""}),
                         [](const auto& info) {
                             const MoveCase& c = info.param;
                             // GoogleTest needs unique test names, so two cases may not share
                             // from, to and count.
                             return "From" + zebtest::IndexName(c.from) + "To" + zebtest::IndexName(c.to) + "Of" +
                                    std::to_string(c.count);
                         });

struct RemoveCase {
    int index;
    bool ok;
    const char* order;  // after a successful removal or detach
};

class RemoveBitmapTest : public EntryListTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveBitmapTest, RemoveDestroysTheEntryOnly) {
    const RemoveCase& c = GetParam();
    Fill(4);
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    // The handle is taken while the entry is still in the list; the check on c.ok keeps a bad
    // index away from the array.
    gdi::HBITMAP removed = c.ok ? doc.m_bitmaps[c.index]->GetSafeHandle() : gdi::HBITMAP();
    EXPECT_EQ(doc.RemoveBitmap(c.index), c.ok ? TRUE : FALSE);
    EXPECT_EQ(Order(), c.ok ? c.order : "ABCD");
    EXPECT_EQ(doc.IsModified(), c.ok ? TRUE : FALSE);
    // No UndoableEdit is open here, so the removed bitmap is destroyed at once; inside one, the
    // history would keep it for the undo and the count would stay the same.
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), live - (c.ok ? 1 : 0));
    if (c.ok) {
        gdi::BITMAP bm{};
        EXPECT_EQ(gdi::GetObject(removed, sizeof bm, &bm), 0);  // destroyed
    }
}

TEST_P(RemoveBitmapTest, DetachHandsTheBitmapOut) {
    const RemoveCase& c = GetParam();
    Fill(4);
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    gdi::HBITMAP expected = c.ok ? doc.m_bitmaps[c.index]->GetSafeHandle() : gdi::HBITMAP();
    gdi::HBITMAP detached = doc.DetachBitmap(c.index);
    // For a refused index the expected value is the null handle.
    EXPECT_EQ(detached, expected);
    EXPECT_EQ(Order(), c.ok ? c.order : "ABCD");
    EXPECT_EQ(doc.IsModified(), c.ok ? TRUE : FALSE);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), live);  // nothing destroyed
    if (c.ok) {
        EXPECT_EQ(zebtest::SizeOf(detached).cx, c.index + 1);  // still intact
        // This frees whatever the document still owns, so a detached bitmap that keeps its size
        // afterwards belongs to the caller, who must delete it.
        doc.DeleteContents();
        EXPECT_EQ(zebtest::SizeOf(detached).cx, c.index + 1);  // and no longer the document's
        EXPECT_TRUE(gdi::DeleteObject(detached));
    }
}

// Four entries make 3 the last valid index and 4 the first one past the end.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveBitmapTest,
                         ::testing::Values(RemoveCase{0, true, "BCD"}, RemoveCase{2, true, "ABD"},
                                           RemoveCase{3, true, "ABC"}, RemoveCase{-1, false, ""},
                                           RemoveCase{4, false, ""}),
                         [](const auto& info) { return "At" + zebtest::IndexName(info.param.index); });

TEST_F(EntryListTest, AddBitmapAppendsWithoutTouchingThePalette) {
    Fill(2);
    // Width 3 makes the new entry read as C, so the order also shows that it went to the end.
    EXPECT_EQ(doc.AddBitmap(zebtest::MakePatternEntry(3, 5)), TRUE);
    EXPECT_EQ(Order(), "ABC");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
}

TEST_F(EntryListTest, AddBitmapOfNothingAddsNothing) {
    Fill(2);
    EXPECT_EQ(doc.AddBitmap(gdi::HBITMAP()), FALSE);
    EXPECT_EQ(Order(), "AB");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(EntryListTest, DeleteContentsDestroysEveryEntryAndThePalette) {
    Fill(3);
    // The palette is made directly in the member, without an import, so that there is one to
    // destroy.
    ASSERT_TRUE(doc.m_palette.CreateHalftonePalette(nullptr));
    ASSERT_NE(doc.GetLibraryPalette(), nullptr);
    doc.DeleteContents();
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
    // Back at the fixture's baseline counts, the entries and the palette have been destroyed, not
    // merely dropped from the document.
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Palette), m_livePalettes);
}

TEST_F(EntryListTest, DestroyingAFullDocumentReleasesEverything) {
    {
        // The inner scope ends the document before the counts are read; with no call to
        // DeleteContents here, its destructor has to release the three bitmaps and the palette.
        CZEBkitDoc other;
        for (int k = 0; k < 3; ++k) other.AddBitmap(zebtest::MakePatternEntry(2, 2));
        other.m_palette.CreateHalftonePalette(nullptr);
    }
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Palette), m_livePalettes);
}

}  // namespace
