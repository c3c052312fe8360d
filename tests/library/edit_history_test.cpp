// Undo and redo of the entry list on the document alone: every kind of
// change, the modified flag against the saved state, who owns the bitmaps
// the history holds, and a long run of changes taken back to the start.
#include <ostream>
#include <random>
#include <string>

#include "library/ImportBitmap.h"
#include "platform/framework/CommandIds.h"
#include "tests/support/library_test.h"
#include "tests/support/bmp_builder.h"

namespace {

using zebtest::Bytes;
using zebtest::LibraryTest;

class EditHistoryTest : public LibraryTest {
protected:
    void Fill(int count) { zebtest::FillLettered(doc, count); }
    std::string Order() { return zebtest::LetteredOrder(doc); }
    // The commands as the frame sends them, after asking whether they are enabled.
    bool Enabled(UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(&doc, TRUE);
        return ui.m_bEnabled;
    }
    void Run(UINT id) {
        ASSERT_TRUE(Enabled(id)) << id;
        ASSERT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, nullptr)) << id;
    }
    void Undo() { Run(ID_EDIT_UNDO); }
    void Redo() { Run(ID_EDIT_REDO); }
    std::size_t LiveBitmaps() const { return gdi::LiveObjectCount(gdi::ObjectKind::Bitmap); }

    CZEBkitDoc doc;
};

// Every change a command makes, on A B C D saved: the change, its undo back
// to the saved state, its redo, and the flag after each.
struct ChangeCase {
    const char* name;
    void (*change)(CZEBkitDoc& doc);
    const char* after;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class EachChange : public EditHistoryTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(EachChange, UndoesToTheSavedStateAndRedoes) {
    const ChangeCase& c = GetParam();
    Fill(4);
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        c.change(doc);
    }
    EXPECT_EQ(Order(), c.after);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Undo();
        EXPECT_EQ(Order(), "ABCD");
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
        EXPECT_TRUE(Enabled(ID_EDIT_REDO));
        Redo();
        EXPECT_EQ(Order(), c.after);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
        EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, EachChange,
    ::testing::Values(
        ChangeCase{"Delete", [](CZEBkitDoc& d) { d.RemoveBitmap(1); }, "ACD"},
        ChangeCase{"DeleteLast", [](CZEBkitDoc& d) { d.RemoveBitmap(3); }, "ABC"},
        ChangeCase{"Cut", [](CZEBkitDoc& d) { gdi::DeleteObject(d.DetachBitmap(0)); }, "BCD"},
        ChangeCase{"MoveRight", [](CZEBkitDoc& d) { d.MoveBitmap(0, 2); }, "BCAD"},
        ChangeCase{"MoveLeft", [](CZEBkitDoc& d) { d.MoveBitmap(3, 1); }, "ADBC"},
        ChangeCase{"Paste", [](CZEBkitDoc& d) { d.AddBitmap(zebtest::MakePatternEntry(5, 1)); }, "ABCDE"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused change makes no step.
TEST_F(EditHistoryTest, RefusedChangesLeaveNothingToUndo) {
    Fill(3);
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        EXPECT_FALSE(doc.RemoveBitmap(3));
        EXPECT_FALSE(doc.MoveBitmap(1, 1));
        EXPECT_EQ(doc.DetachBitmap(-1), gdi::HBITMAP());
        EXPECT_FALSE(doc.AddBitmap(gdi::HBITMAP()));
    }
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(doc.IsModified());
}

// Steps are taken back last first; a new change drops what was undone.
TEST_F(EditHistoryTest, ManyLevelsAndANewChangeDropsTheRedoSteps) {
    Fill(4);
    auto edit = [&](auto change) {
        CZEBkitDoc::UndoableEdit scope(doc);
        change();
    };
    edit([&] { doc.MoveBitmap(0, 3); });  // BCDA
    edit([&] { doc.RemoveBitmap(0); });   // CDA
    edit([&] { doc.AddBitmap(zebtest::MakePatternEntry(5, 1)); });  // CDAE
    ASSERT_EQ(Order(), "CDAE");
    Undo();
    EXPECT_EQ(Order(), "CDA");
    Undo();
    EXPECT_EQ(Order(), "BCDA");
    edit([&] { doc.MoveBitmap(3, 0); });  // ABCD, but as a new step
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    EXPECT_TRUE(doc.IsModified()) << "equal by chance, not the saved state";
    Undo();
    EXPECT_EQ(Order(), "BCDA");
    Undo();
    EXPECT_EQ(Order(), "ABCD");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
}

// The flag is clear exactly at the saved state: a save between changes
// moves it; a new change after undoing past the save puts it out of reach.
TEST_F(EditHistoryTest, ModifiedFlagFollowsTheSavedState) {
    Fill(4);
    auto move = [&](int from, int to) {
        CZEBkitDoc::UndoableEdit edit(doc);
        doc.MoveBitmap(from, to);
    };
    move(0, 1);  // BACD
    move(2, 3);  // BADC
    doc.SetModifiedFlag(FALSE);  // saved here
    move(0, 3);  // ADCB
    Undo();
    EXPECT_FALSE(doc.IsModified());
    Undo();
    EXPECT_TRUE(doc.IsModified());
    Undo();
    EXPECT_EQ(Order(), "ABCD");
    EXPECT_TRUE(doc.IsModified());
    Redo();
    Redo();
    EXPECT_EQ(Order(), "BADC");
    EXPECT_FALSE(doc.IsModified());

    Undo();
    move(1, 2);  // a new branch: the saved state cannot come back
    for (int i = 0; i < 2; ++i) {
        Undo();
        EXPECT_TRUE(doc.IsModified());
    }
    Redo();
    EXPECT_TRUE(doc.IsModified());
}

// A deletion's bitmap lives on in the history, the very same one, until the
// history lets it go: a new change, New, Open or the end of the document.
TEST_F(EditHistoryTest, TheHistoryOwnsWhatItHolds) {
    Fill(3);
    const std::size_t live = LiveBitmaps();
    const gdi::HBITMAP b = doc.m_bitmaps[1]->GetSafeHandle();
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        doc.RemoveBitmap(1);
    }
    EXPECT_EQ(LiveBitmaps(), live) << "kept for the undo";
    Undo();
    EXPECT_EQ(doc.m_bitmaps[1]->GetSafeHandle(), b);
    Redo();
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        doc.AddBitmap(zebtest::MakePatternEntry(4, 1));
    }
    Undo();  // D is out of the list, held by the history
    EXPECT_EQ(LiveBitmaps(), live + 1);
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        doc.MoveBitmap(0, 1);  // drops the paste's redo, and D with it
    }
    EXPECT_EQ(LiveBitmaps(), live);
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));

    ASSERT_TRUE(doc.OnNewDocument());  // B, still held for the deletion, goes
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_EQ(LiveBitmaps(), m_liveBitmaps);

    {
        CZEBkitDoc other;
        other.AddBitmap(zebtest::MakePatternEntry(2, 2));
        CZEBkitDoc::UndoableEdit edit(other);
        other.RemoveBitmap(0);
    }
    EXPECT_EQ(LiveBitmaps(), m_liveBitmaps) << "the document's end frees its history";
}

// The cut's bitmap is the caller's (the clipboard's); the history keeps a
// duplicate of its own, and the undo brings back the same pixels.
TEST_F(EditHistoryTest, CutKeepsADuplicateForTheUndo) {
    Fill(2);
    ASSERT_TRUE(doc.AddBitmap(zebtest::MakePatternEntry(3, 4, 9)));
    doc.SetModifiedFlag(FALSE);
    const Bytes pixels = zebtest::PixelsOf(doc.m_bitmaps[2]->GetSafeHandle());
    const std::size_t live = LiveBitmaps();
    gdi::HBITMAP out;
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        out = doc.DetachBitmap(2);
    }
    EXPECT_EQ(LiveBitmaps(), live + 1);
    ASSERT_TRUE(gdi::DeleteObject(out));  // the clipboard lets go of it
    Undo();
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 3);
    EXPECT_NE(doc.m_bitmaps[2]->GetSafeHandle(), out);
    EXPECT_EQ(zebtest::SizeOf(doc.m_bitmaps[2]->GetSafeHandle()).cy, 4);
    EXPECT_EQ(zebtest::PixelsOf(doc.m_bitmaps[2]->GetSafeHandle()), pixels);
    EXPECT_FALSE(doc.IsModified());
}

// Code that changes the list without an edit (not a command) keeps the old
// behaviour: a removed bitmap is destroyed, and the history, which would no
// longer fit, is cleared.
TEST_F(EditHistoryTest, ChangesOutsideAnEditClearTheHistory) {
    Fill(3);
    {
        CZEBkitDoc::UndoableEdit edit(doc);
        doc.MoveBitmap(0, 2);  // BCA
    }
    const std::size_t live = LiveBitmaps();
    EXPECT_TRUE(doc.RemoveBitmap(0));
    EXPECT_EQ(LiveBitmaps(), live - 1);
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_EQ(Order(), "CA");
    EXPECT_TRUE(doc.IsModified());
}

// One step per imported file; the palette the first import made stays when
// that import is undone, so the file's state is not reached again.
TEST_F(EditHistoryTest, ImportIsOneStepPerFileAndThePaletteStays) {
    using namespace zebtest;
    std::vector<Colour> colours(16);
    for (int k = 0; k < 16; ++k) colours[k] = {std::uint8_t(k * 16), std::uint8_t(255 - k), 7};
    std::vector<CString> paths;
    for (int width : {2, 3}) {
        BmpSpec spec;
        spec.width = width;
        spec.height = 1;
        spec.clrUsed = 16;
        spec.colours = colours;
        spec.pixels = Rows8(width, {Bytes(std::size_t(width), 1)});
        paths.push_back(Path("i" + std::to_string(width) + ".bmp").string());
        zebtest::WriteFile(paths.back(), BuildBmp(spec));
    }
    const FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest&) {
        return FileDialogResult{true, paths};
    });
    ASSERT_TRUE(doc.OnNewDocument());
    Run(ID_FILE_IMPORT_BITMAP);
    SetFileDialogHandler(previous);
    ASSERT_EQ(doc.m_bitmaps.GetSize(), 2);
    ASSERT_NE(doc.GetLibraryPalette(), nullptr);

    Undo();
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 1);
    Undo();
    EXPECT_EQ(doc.m_bitmaps.GetSize(), 0);
    EXPECT_NE(doc.GetLibraryPalette(), nullptr);
    EXPECT_EQ(doc.GetLibraryPalette()->GetEntryCount(), 16);
    EXPECT_TRUE(doc.IsModified()) << "the palette is new since the library was saved";
    Redo();
    Redo();
    EXPECT_EQ(zebtest::SizeOf(doc.m_bitmaps[1]->GetSafeHandle()).cx, 3);
    EXPECT_TRUE(m_messages.empty());
}

// A library file holds 65535 entries: the import that would make one more
// is refused before it asks for a file, and nothing changes.
TEST_F(EditHistoryTest, ImportIntoAFullLibraryIsRefused) {
    for (int n = 0; n < CZEBkitDoc::kMaxEntries; ++n) ASSERT_TRUE(doc.AddBitmap(zebtest::MakeEntry(1, 1, {1})));
    doc.SetModifiedFlag(FALSE);
    bool asked = false;
    const FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest&) {
        asked = true;
        return FileDialogResult{};
    });
    Run(ID_FILE_IMPORT_BITMAP);
    SetFileDialogHandler(previous);
    EXPECT_FALSE(asked);
    EXPECT_EQ(m_messages, std::vector<CString>{"The library is full (65535 entries). Nothing was changed."});
    EXPECT_EQ(doc.m_bitmaps.GetSize(), CZEBkitDoc::kMaxEntries);
    EXPECT_FALSE(doc.IsModified());
}

// A hundred random changes, then a hundred undos: the file written is the
// one that was opened, byte for byte; a hundred redos give the changed one.
TEST_F(EditHistoryTest, AHundredChangesUndoneGiveBackTheFirstFile) {
    zebtest::FileBuilder file;
    file.Header(zebtest::FileBuilder::Palette::Distinct).Word(6);
    for (int k = 0; k < 6; ++k) file.Entry(k + 1, 3, zebtest::FileBuilder::PatternColumns(k + 1, 3, k));
    zebtest::WriteFile(Path("start.zeb"), file.bytes);
    ASSERT_TRUE(doc.OnOpenDocument(Path("start.zeb").string()));

    std::mt19937 random(14);
    std::vector<gdi::HBITMAP> cut;
    for (int i = 0; i < 100; ++i) {
        CZEBkitDoc::UndoableEdit edit(doc);
        const int n = int(doc.m_bitmaps.GetSize());
        switch (n < 2 ? 3 : int(random() % 4)) {
        case 0: ASSERT_TRUE(doc.RemoveBitmap(int(random() % n))); break;
        case 1: cut.push_back(doc.DetachBitmap(int(random() % n))); break;
        case 2: {
            const int from = int(random() % n), to = (from + 1 + int(random() % (n - 1))) % n;
            ASSERT_TRUE(doc.MoveBitmap(from, to));
            break;
        }
        default: ASSERT_TRUE(doc.AddBitmap(zebtest::MakePatternEntry(1 + i % 7, 3, i))); break;
        }
    }
    for (gdi::HBITMAP b : cut) gdi::DeleteObject(b);
    const Bytes changed = zebtest::SaveToBytes(doc);

    for (int i = 0; i < 100; ++i) Undo();
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(Path("undone.zeb").string()));
    EXPECT_EQ(zebtest::ReadFile(Path("undone.zeb")), file.bytes);

    for (int i = 0; i < 100; ++i) Redo();
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(zebtest::SaveToBytes(doc), changed);
    EXPECT_TRUE(m_messages.empty());
}

}  // namespace
