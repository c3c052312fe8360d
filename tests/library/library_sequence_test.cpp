// Opening and saving library files through the document's own sequences,
// on real files: what is shown, and what remains of the library.
#include <unistd.h>

#include "tests/support/temp_folder.h"
#include "tests/support/library_test.h"
#include "tests/support/unprivileged.h"

namespace {

using zebtest::Bytes;
using zebtest::FileBuilder;
using zebtest::LibraryTest;

// Every test here goes through OnOpenDocument and OnSaveDocument on real files, so the error
// messages gathered in m_messages are checked along with the library left in doc.
class LibrarySequenceTest : public LibraryTest {
protected:
    // A library of two entries and a palette, as if opened before.
    void OpenSomething() {
        // The tests call this first so that there are entries and a palette to lose. A failed
        // ASSERT leaves only this helper, and the calling test runs on.
        auto path = Path("before.zeb");
        zebtest::WriteFile(path, FileBuilder().Header().Word(2).Entry(1, 1, {5}).Entry(2, 1, {6, 7}).bytes);
        ASSERT_TRUE(doc.OnOpenDocument(path.string()));
        ASSERT_EQ(doc.m_bitmaps.GetSize(), 2);
    }
    // Needs a modified doc, no messages gathered yet, and 1 x 1 entries everywhere except at
    // `removed`, since the size check counts 14 bytes for each entry left.
    void ExpectRefusedThenSavedWithout(int removed);
    CZEBkitDoc doc;
};

TEST_F(LibrarySequenceTest, CopyThroughTheSequencesIsByteIdentical) {
    // 256 is stored as the bytes 00 01, so a size that lost its high byte would show here.
    Bytes original = FileBuilder().Header(FileBuilder::Palette::Distinct).Word(3)
                         .Entry(3, 2, FileBuilder::PatternColumns(3, 2))
                         .Entry(1, 5, FileBuilder::PatternColumns(1, 5, 1))
                         .Entry(256, 256, FileBuilder::PatternColumns(256, 256, 2)).bytes;
    zebtest::WriteFile(Path("in.zeb"), original);
    ASSERT_TRUE(doc.OnOpenDocument(Path("in.zeb").string()));
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(Path("out.zeb").string()));
    EXPECT_EQ(zebtest::ReadFile(Path("out.zeb")), original);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(LibrarySequenceTest, EmptyFileOpensAsEmptyLibraryWithoutPalette) {
    OpenSomething();
    // A file of no bytes at all opens as a new library, whereas one that stops after two bytes of
    // the magic is a format error.
    zebtest::WriteFile(Path("empty.zeb"), {});
    ASSERT_TRUE(doc.OnOpenDocument(Path("empty.zeb").string()));
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
}

TEST_F(LibrarySequenceTest, LoadingReplacesTheWholeLibrary) {
    OpenSomething();
    Bytes file = FileBuilder().Header().Word(0).bytes;
    // Byte 3 follows the three magic bytes and is the first red component; loading shifts it left
    // by two, so 1 reads as 4.
    file[3] = 1;  // colour 0 becomes (4, 0, 0)
    zebtest::WriteFile(Path("none.zeb"), file);
    ASSERT_TRUE(doc.OnOpenDocument(Path("none.zeb").string()));
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    ASSERT_NE(doc.GetLibraryPalette(), nullptr);
    gdi::PALETTEENTRY e{};
    gdi::GetPaletteEntries(doc.m_palette.GetSafeHandle(), 0, 1, &e);
    EXPECT_EQ(e.peRed, 4);
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps);
    // One palette more than at the start is the new one; two more would mean that the palette of
    // before.zeb was never freed.
    EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Palette), m_livePalettes + 1);
}

TEST_F(LibrarySequenceTest, TruncatedFileLeavesAnEmptyLibrary) {
    struct Case {
        Bytes bytes;
        const char* reason;  // the message's second line
    };
    // Entries are numbered from 0 in the messages. The second case announces 65535 * 65535 =
    // 4294836225 pixels, beyond a signed 32-bit int, and must be reported as a short file, not as
    // a lack of memory. The third has 3 + 297 = 300 bytes where magic and palette take 771.
    const Case hostile[] = {
        {FileBuilder().Header().Word(65535).Raw({0, 0}).bytes,  // 775 bytes
         "The file ends inside the header of entry 0 of 65535."},
        {FileBuilder().Header().Word(1).Entry(65535, 65535, {1, 2, 3}).bytes,
         "The file ends inside the pixels of entry 0 of 1 (65535 x 65535)."},
        {FileBuilder().Text("ZEB").Raw(Bytes(297, 1)).bytes, "The file ends inside the palette."},
        {FileBuilder().Header().Word(2).Entry(2, 2, {1, 2, 3, 4}).Text("zebL").bytes,
         "The file ends inside the header of entry 1 of 2."},
        {FileBuilder().Header().Word(1).Entry(2, 2, {1, 2, 3}).bytes,
         "The file ends inside the pixels of entry 0 of 1 (2 x 2)."},
    };
    for (const auto& [bytes, reason] : hostile) {
        OpenSomething();
        // Drops the message of the round before, as the comparison below takes the whole list and
        // allows exactly one.
        m_messages.clear();
        zebtest::WriteFile(Path("bad.zeb"), bytes);
        EXPECT_FALSE(doc.OnOpenDocument(Path("bad.zeb").string())) << bytes.size();
        EXPECT_EQ(m_messages, std::vector<CString>{CString("Unexpected file format.\n") + reason});
        EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
        // Holds also for the cases whose palette was complete and only an entry was cut short.
        EXPECT_EQ(doc.GetLibraryPalette(), nullptr);
        ExpectOnlyObjectsOf(doc);
    }
}

// A save of doc's entries that the format cannot hold is refused before
// anything is written, the old file staying; without entry `removed` the
// save goes through.
void LibrarySequenceTest::ExpectRefusedThenSavedWithout(int removed) {
    // A valid library without entries, 773 bytes long, so a save that had begun to write over it
    // would be noticed.
    const Bytes old = FileBuilder().Header().Word(0).bytes;
    zebtest::WriteFile(Path("refused.zeb"), old);
    EXPECT_FALSE(doc.OnSaveDocument(Path("refused.zeb").string()));
    EXPECT_EQ(m_messages, std::vector<CString>{"Failed to save document."});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(zebtest::ReadFile(Path("refused.zeb")), old);

    m_messages.clear();
    ASSERT_TRUE(doc.RemoveBitmap(removed));
    EXPECT_TRUE(doc.OnSaveDocument(Path("refused.zeb").string()));
    EXPECT_TRUE(m_messages.empty());
    const Bytes saved = zebtest::ReadFile(Path("refused.zeb"));
    const std::size_t count = std::size_t(doc.m_bitmaps.GetSize());
    // 773 bytes of magic, palette and count, then 13 bytes of entry header and one pixel each:
    // 65535 entries make 918263 bytes.
    ASSERT_EQ(saved.size(), 773u + count * 14u);  // every entry left is 1 x 1
    // The count is stored low byte first, right behind the 771 bytes of magic and palette.
    EXPECT_EQ(saved[771] | saved[772] << 8, int(count));
}

TEST_F(LibrarySequenceTest, TooManyEntriesAreRefusedAndTheOldFileStays) {
    // The count field has 16 bits and ends at 65535; 65536 cut to 16 bits would be 0, an
    // apparently empty library.
    for (int n = 0; n < 65536; ++n) ASSERT_TRUE(doc.AddBitmap(zebtest::MakeEntry(1, 1, {std::uint8_t(n)})));
    ExpectRefusedThenSavedWithout(0);  // one entry fewer fits
}

// An entry that holds no indices, wherever it lies among many (looked up on
// several threads), refuses the whole save.
TEST_F(LibrarySequenceTest, AnEntryWithoutIndicesAmongManyIsRefusedAndTheOldFileStays) {
    for (int n = 0; n < 30000; ++n) ASSERT_TRUE(doc.AddBitmap(zebtest::MakeEntry(1, 1, {std::uint8_t(n)})));
    doc.AppendEntry(gdi::CreateBitmap(2, 1, 1, 32, nullptr));
    // The odd entry was appended at index 30000. Moving it to 17000 puts it amid the good ones,
    // and that is the index to remove afterwards.
    ASSERT_TRUE(doc.MoveBitmap(30000, 17000));
    ExpectRefusedThenSavedWithout(17000);
}

TEST_F(LibrarySequenceTest, SaveIntoReadOnlyFolderIsRefused) {
    // As root the save runs in a child as an unprivileged user, so the
    // folder's permissions mean something there too.
    auto folder = Path("locked");
    std::filesystem::create_directory(folder);
    // Another user needs execute permission on the parent to reach the folder at all; `add` keeps
    // the permissions already there.
    std::filesystem::permissions(folder.parent_path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // Without `add` this replaces the permissions: the folder can be listed and entered, but
    // nobody has write permission.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    doc.AddBitmap(zebtest::MakePatternEntry(2, 2));
    // What a child changes in doc or m_messages does not come back to this process, so the lambda
    // checks everything itself and returns a single bool.
    int result = zebtest::RunUnprivileged([&] {
        m_messages.clear();
        bool refused = !doc.OnSaveDocument((folder / "x.zeb").string());
        return refused && m_messages.size() == 1 && m_messages[0].find("denied") != CString::npos &&
               doc.IsModified() && !std::filesystem::exists(folder / "x.zeb");
    });
    // A negative result means the lambda could not be run; 1 is its true, 0 a failed check.
    if (result < 0) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "x.zeb"));
}

}  // namespace
