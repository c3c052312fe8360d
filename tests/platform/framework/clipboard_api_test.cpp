// The clipboard calls: who owns which bitmap, when it is destroyed, and what
// happens when the system clipboard refuses.
#include <gtest/gtest.h>

#include "tests/support/fake_clipboard.h"

using namespace zebtest;

namespace {

// The count covers all live bitmaps, so the tests compare it with an earlier reading and not with
// a fixed number.
std::size_t LiveBitmaps() { return gdi::LiveObjectCount(gdi::ObjectKind::Bitmap); }

using ClipboardCalls = FakeClipboardTest;

// While the clipboard is closed every call here fails, closing included. The refused calls do not
// take the bitmap, so the test still deletes it at the end.
TEST_F(ClipboardCalls, CallsNeedAnOpenClipboard) {
    gdi::HBITMAP b = MakeBitmap(2, 2, 8);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, b));
    EXPECT_FALSE(GetClipboardData(CF_BITMAP));
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "already open";
    EXPECT_FALSE(SetClipboardData(1, b)) << "only CF_BITMAP";
    EXPECT_TRUE(CloseClipboard());
    gdi::DeleteObject(b);
}

// Follows the live count through a whole life: before + 2 with both bitmaps made, before + 1 once
// the second replaces the first, and before after emptying. The test deletes neither, as each
// passed to the clipboard when it was set.
TEST_F(ClipboardCalls, TheClipboardOwnsWhatItIsGivenUntilReplacedOrEmptied) {
    const std::size_t before = LiveBitmaps();
    const std::size_t invalidBefore = gdi::InvalidHandleUses();
    gdi::HBITMAP first = MakeBitmap(3, 2, 8);
    gdi::HBITMAP second = MakeBitmap(4, 1, 32);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_BITMAP, first), first);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(LiveBitmaps(), before + 2) << "closing keeps the data";

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), first) << "read back as it is, not copied";
    EXPECT_EQ(SetClipboardData(CF_BITMAP, second), second);
    EXPECT_EQ(LiveBitmaps(), before + 1) << "the replaced bitmap is destroyed";
    EXPECT_EQ(GetClipboardData(CF_BITMAP), second);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(LiveBitmaps(), before);
    EXPECT_FALSE(GetClipboardData(CF_BITMAP));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // An unchanged count shows that no bitmap was destroyed twice or used after its end.
    EXPECT_EQ(gdi::InvalidHandleUses(), invalidBefore);
}

TEST_F(ClipboardCalls, AvailabilityFollowsTheSystemClipboard) {
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // The fake now offers a form that was not set through these calls. Availability is asked
    // without opening the clipboard.
    fake.foreignForm = FormOf(2, 2, 8);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)) << "another program's bitmap";
    EXPECT_FALSE(IsClipboardFormatAvailable(1));

    fake.foreignForm.clear();
    gdi::HBITMAP ours = MakeBitmap(2, 2, 8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, ours);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));

    // Another program takes the clipboard: our bitmap is gone and nothing is offered.
    const std::size_t before = LiveBitmaps();
    // The flag alone changes and no notice of the loss is sent, so the availability call itself
    // has to discover it and destroy the held bitmap.
    fake.published = false;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(LiveBitmaps(), before - 1);
}

TEST_F(ClipboardCalls, OwnershipLostDestroysTheHeldBitmapAtOnce) {
    gdi::HBITMAP ours = MakeBitmap(2, 2, 8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, ours);
    CloseClipboard();
    const std::size_t before = LiveBitmaps();
    fake.published = false;
    // With the clipboard closed nobody can be reading the bitmap, so the notice destroys it
    // without waiting for another call.
    AfxClipboardOwnershipLost();
    EXPECT_EQ(LiveBitmaps(), before - 1);
}

// The counterpart of the test above: the loss comes while the clipboard is open and the handle has
// been given out, so destruction is put off until CloseClipboard.
TEST_F(ClipboardCalls, HeldBitmapStaysValidUntilCloseWhenLostWhileRead) {
    gdi::HBITMAP ours = MakeBitmap(2, 2, 8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, ours);
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(GetClipboardData(CF_BITMAP), ours);
    fake.published = false;
    AfxClipboardOwnershipLost();
    EXPECT_EQ(Take(ours), Expected(2, 2, 8)) << "still readable while the paste holds it";
    EXPECT_EQ(GetClipboardData(CF_BITMAP), ours);
    // Read after the loss and just before closing, so the drop by 1 belongs to the close.
    const std::size_t before = LiveBitmaps();
    CloseClipboard();
    EXPECT_EQ(LiveBitmaps(), before - 1);
}

TEST_F(ClipboardCalls, ForeignDataIsReadOncePerOpeningAndStaysTheClipboards) {
    fake.foreignForm = FormOf(5, 3, 32, 9);
    const std::size_t before = LiveBitmaps();
    ASSERT_TRUE(OpenClipboard(nullptr));
    gdi::HBITMAP a = GetClipboardData(CF_BITMAP);
    // The second call must return the first snapshot, not this 1 x 1 form. The handles and the
    // fetch count of 1 show it.
    fake.foreignForm = FormOf(1, 1, 8);  // the other program changes it meanwhile
    gdi::HBITMAP b = GetClipboardData(CF_BITMAP);
    EXPECT_EQ(a, b);
    EXPECT_EQ(fake.fetches, 1);
    EXPECT_EQ(Take(a), Expected(5, 3, 32, 9));
    CloseClipboard();
    EXPECT_EQ(LiveBitmaps(), before) << "the snapshot is destroyed on close";

    ASSERT_TRUE(OpenClipboard(nullptr));
    // Closing discarded the snapshot, so this opening fetches the changed form, whose width is 1.
    gdi::HBITMAP c = GetClipboardData(CF_BITMAP);
    EXPECT_EQ(fake.fetches, 2) << "a new opening reads again";
    EXPECT_EQ(Take(c).width, 1);
    CloseClipboard();
}

// Covers a refusal at two stages: the system will not open, or it opens but will not take the
// data. In the second case SetClipboardData must fail without keeping or destroying the bitmap.
TEST_F(ClipboardCalls, RefusedOpenOrPublishLeavesTheCallerOwning) {
    gdi::HBITMAP b = MakeBitmap(3, 3, 1);
    fake.allowOpen = false;
    EXPECT_FALSE(OpenClipboard(nullptr));
    fake.allowOpen = true;

    fake.allowPublish = false;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, b));
    CloseClipboard();
    EXPECT_EQ(Take(b), Expected(3, 3, 1)) << "still alive: the caller's";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // A successful delete confirms that the handle was still live and not held by the clipboard.
    EXPECT_TRUE(gdi::DeleteObject(b));
}

// A deleted handle and a null one are both refused, and nothing reaches the system clipboard.
TEST_F(ClipboardCalls, DeadHandlesAreRefused) {
    gdi::HBITMAP b = MakeBitmap(1, 1, 8);
    gdi::DeleteObject(b);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, b));
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, gdi::HBITMAP()));
    CloseClipboard();
    EXPECT_FALSE(fake.published);
}

// Several bitmaps are held as one: read back in order, the first as the
// CF_BITMAP, all destroyed together; a list that names one twice or a dead
// one is refused whole and stays the caller's.
TEST_F(ClipboardCalls, SeveralBitmapsAreHeldAndDroppedTogether) {
    const std::size_t before = LiveBitmaps();
    const std::size_t invalidBefore = gdi::InvalidHandleUses();
    const std::vector<gdi::HBITMAP> three{MakeBitmap(3, 2, 8, 1), MakeBitmap(1, 1, 8, 2), MakeBitmap(5, 4, 8, 3)};
    ClipboardColours colours{};
    colours[7] = 0x123456;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Naming one bitmap twice would have it destroyed twice when the list is dropped. The check
    // comes before publishing, as fake.published is still false after both refusals.
    EXPECT_FALSE(SetClipboardBitmaps(std::vector<gdi::HBITMAP>{three[0], three[1], three[0]}, &colours));
    EXPECT_FALSE(SetClipboardBitmaps({}, &colours));
    EXPECT_FALSE(fake.published);
    ASSERT_TRUE(SetClipboardBitmaps(three, &colours));
    EXPECT_EQ(fake.publishedCount, 3u);
    EXPECT_EQ(fake.publishedForm, transfer::EncodeBitmap(three[0], &colours)) << "the first is the bitmap";
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardBitmaps(), three);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), three[0]);
    // The colours come back as a pointer, which is null when none were given, so it is tested
    // before use.
    ASSERT_TRUE(GetClipboardColours());
    EXPECT_EQ((*GetClipboardColours())[7], 0x123456u);
    EXPECT_EQ(fake.fetches, 0) << "our own, not read back from the system";

    // Given again with one left out, the two kept stay alive and the other goes.
    ASSERT_TRUE(SetClipboardBitmaps(std::vector<gdi::HBITMAP>{three[2], three[0]}, nullptr));
    EXPECT_EQ(LiveBitmaps(), before + 2);
    EXPECT_EQ(Take(three[2]), Expected(5, 4, 8, 3));
    EXPECT_EQ(GetClipboardColours(), nullptr);
    EmptyClipboard();
    EXPECT_EQ(LiveBitmaps(), before);
    EXPECT_TRUE(GetClipboardBitmaps().empty());
    CloseClipboard();
    EXPECT_EQ(gdi::InvalidHandleUses(), invalidBefore);

    gdi::HBITMAP alive = MakeBitmap(2, 2, 8);
    gdi::HBITMAP dead = MakeBitmap(2, 2, 8);
    gdi::DeleteObject(dead);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The live bitmap comes first, so a list checked and taken one by one would already have
    // claimed it when the dead one is met.
    EXPECT_FALSE(SetClipboardBitmaps(std::vector<gdi::HBITMAP>{alive, dead}, nullptr));
    CloseClipboard();
    EXPECT_TRUE(gdi::DeleteObject(alive)) << "still the caller's";
}

// Another editor's malformed list: no bitmap, the reason, and a paste is
// still offered so that it can tell the user.
TEST_F(ClipboardCalls, ARefusalIsOfferedWithItsReason) {
    // A backend that says it has a bitmap but delivers only a reason, as happens when the foreign
    // data turns out malformed on reading.
    struct Refusing : FakeBackend {
        bool OffersForeignBitmap() const override { return true; }
        ForeignClipboardData FetchForeignData() override {
            ForeignClipboardData data;
            data.refusal = "Entry 2 of 2 goes past the end of the data.";
            return data;
        }
    } refusing;
    AfxSetClipboardBackend(&refusing);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(GetClipboardData(CF_BITMAP));
    EXPECT_TRUE(GetClipboardImageFile().empty());
    EXPECT_EQ(GetClipboardRefusal(), "Entry 2 of 2 goes past the end of the data.");
    // Asked again after the fetch has failed: a known refusal must not withdraw the offer.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    CloseClipboard();
    EXPECT_EQ(GetClipboardRefusal(), "") << "only while open";
    // The backend is a local object passed by address, so the fixture's own must be put back
    // before it goes out of scope.
    AfxSetClipboardBackend(&fake);
}

// Without a backend the calls still work among themselves, and the bitmap is read back by the same
// handle. This is a plain test without the fixture, so it saves and restores the backend itself.
TEST(ClipboardWithoutBackend, IsPrivateToTheProcess) {
    ClipboardBackend* previous = AfxGetClipboardBackend();
    AfxSetClipboardBackend(nullptr);
    gdi::HBITMAP b = MakeBitmap(2, 3, 8);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, b);
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), b);
    CloseClipboard();
    const std::size_t before = LiveBitmaps();
    // Both the clean-up and the last step under test: the held bitmap is destroyed by the change,
    // so the test does not delete it.
    AfxSetClipboardBackend(previous);  // a change of backend drops the data
    EXPECT_EQ(LiveBitmaps(), before - 1);
}

}  // namespace
