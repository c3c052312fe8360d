// The library tests' fixture and helpers: entries made from pixel rows, their
// pixels read back, loading and saving through an archive in memory, and a
// fresh display with a temporary folder and every message box recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "library/ZEBkitDoc.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Prompt.h"
#include "platform/graphics/Gdi.h"
#include "tests/support/files.h"
#include "tests/support/library_file_builder.h"
#include "tests/support/temp_folder.h"

namespace zebtest {

// An 8-bit entry from W x H pixel bytes, top row first.
inline gdi::HBITMAP MakeEntry(int width, int height, const Bytes& rows) {
    const int stride = (width + 1) & ~1;
    Bytes padded(std::size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) padded[y * stride + x] = rows[y * width + x];
    return gdi::CreateBitmap(width, height, 1, 8, padded.data());
}

// An 8-bit entry whose pixel at (x, y) is (x * 7 + y * 13 + seed) & 0xFF.
inline gdi::HBITMAP MakePatternEntry(int width, int height, int seed = 0) {
    Bytes rows(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rows[y * width + x] = std::uint8_t(x * 7 + y * 13 + seed);
    return MakeEntry(width, height, rows);
}

// The entry's pixels, W x H bytes, top row first.
inline Bytes PixelsOf(gdi::HBITMAP bitmap) {
    gdi::BITMAP bm{};
    gdi::GetObject(bitmap, sizeof bm, &bm);
    Bytes padded(std::size_t(bm.bmWidthBytes) * bm.bmHeight);
    gdi::GetBitmapBits(bitmap, gdi::LONG(padded.size()), padded.data());
    Bytes rows;
    for (int y = 0; y < bm.bmHeight; ++y)
        rows.insert(rows.end(), padded.begin() + y * bm.bmWidthBytes,
                    padded.begin() + y * bm.bmWidthBytes + bm.bmWidth);
    return rows;
}

inline gdi::SIZE SizeOf(gdi::HBITMAP bitmap) {
    gdi::BITMAP bm{};
    gdi::GetObject(bitmap, sizeof bm, &bm);
    return {bm.bmWidth, bm.bmHeight};
}

// Entries named A, B, C...: entry k is k + 1 pixels wide. Made as a load
// makes them, so the library starts saved and with nothing to undo.
inline void FillLettered(CZEBkitDoc& doc, int count) {
    for (int k = 0; k < count; ++k) ASSERT_TRUE(doc.AddBitmap(MakePatternEntry(k + 1, 1)));
    doc.SetModifiedFlag(FALSE);
}

// The letters of the entries filled above, in the library's order.
inline std::string LetteredOrder(CZEBkitDoc& doc) {
    std::string names;
    for (int k = 0; k < doc.m_bitmaps.GetSize(); ++k)
        names += char('A' + SizeOf(doc.m_bitmaps[k]->GetSafeHandle()).cx - 1);
    return names;
}

// Serialize through an archive over memory.
inline Bytes SaveToBytes(CZEBkitDoc& doc) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    return file.Data();
}

inline void LoadFromBytes(CZEBkitDoc& doc, const Bytes& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    doc.Serialize(ar);
}

// A fresh display, a temporary folder, and every message box recorded.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gdi::ResetDisplay();
        gdi::SetPaletteDisplay(true);
        m_dir = MakeTempFolder("zeb-library");
        ASSERT_FALSE(m_dir.empty());
        m_previous = SetMessageBoxHandler([this](const CString& text, UINT) {
            m_messages.push_back(text);
            return IDOK;
        });
        m_liveBitmaps = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
        m_livePalettes = gdi::LiveObjectCount(gdi::ObjectKind::Palette);
        m_liveDCs = gdi::LiveObjectCount(gdi::ObjectKind::DC);
    }
    void TearDown() override {
        SetMessageBoxHandler(m_previous);
        std::error_code ignored;
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::filesystem::path Path(const std::string& name) const { return m_dir / name; }
    // The graphics objects alive are those of the start and the document's own:
    // a bitmap per entry and its palette.
    void ExpectOnlyObjectsOf(CZEBkitDoc& doc) const {
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap), m_liveBitmaps + std::size_t(doc.m_bitmaps.GetSize()));
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::Palette),
                  m_livePalettes + (doc.GetLibraryPalette() ? 1u : 0u));
        EXPECT_EQ(gdi::LiveObjectCount(gdi::ObjectKind::DC), m_liveDCs);
    }

    std::filesystem::path m_dir;
    std::vector<CString> m_messages;
    MessageBoxHandler m_previous;
    std::size_t m_liveBitmaps = 0, m_livePalettes = 0, m_liveDCs = 0;
};

// The same with a library document, emptied before the folder goes, and the
// file a test works on.
class LibraryDocTest : public LibraryTest {
protected:
    void TearDown() override {
        m_doc.DeleteContents();
        LibraryTest::TearDown();
    }
    // The test's file: these bytes, written into the folder under this name.
    void UseFile(const std::string& name, Bytes bytes) {
        m_file = std::move(bytes);
        m_path = Path(name).string();
        WriteFile(m_path, m_file);
    }

    CZEBkitDoc m_doc;
    Bytes m_file;
    std::string m_path;
};

// A library of two pattern entries, 3 x 2 and 5 x 4.
inline Bytes TwoEntryLibrary(FileBuilder::Palette palette = FileBuilder::Palette::Grey) {
    return FileBuilder()
        .Header(palette)
        .Word(2)
        .Entry(3, 2, FileBuilder::PatternColumns(3, 2))
        .Entry(5, 4, FileBuilder::PatternColumns(5, 4, 1))
        .bytes;
}

}  // namespace zebtest
