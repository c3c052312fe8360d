// Shared helpers of the library tests: entries made from pixel rows, library
// files built byte by byte, loading and saving through an archive in memory
// or through the document's own sequences on real files.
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

// A library file put together field by field.
struct FileBuilder {
    Bytes bytes;
    FileBuilder& Raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
    FileBuilder& Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); return *this; }
    FileBuilder& Word(unsigned v) { bytes.push_back(std::uint8_t(v)); bytes.push_back(std::uint8_t(v >> 8)); return *this; }
    // "ZEB" and 768 palette bytes, all below 64. Grey: colour k is grey level
    // k & 63, so every colour sits at four indices. Distinct: 256 different colours.
    enum class Palette { Grey, Distinct };
    FileBuilder& Header(Palette palette = Palette::Grey) {
        Text("ZEB");
        for (int k = 0; k < 256; ++k) {
            if (palette == Palette::Grey) {
                for (int c = 0; c < 3; ++c) bytes.push_back(std::uint8_t(k & 63));
            } else {
                Raw({std::uint8_t(k & 63), std::uint8_t((k >> 6) * 21), std::uint8_t((k * 5) & 63)});
            }
        }
        return *this;
    }
    // Columns of a W x H entry whose pixel (x, y) is (x * 7 + y * 13 + seed) & 0xFF.
    static Bytes PatternColumns(unsigned width, unsigned height, int seed = 0) {
        Bytes columns;
        for (unsigned x = 0; x < width; ++x)
            for (unsigned y = 0; y < height; ++y) columns.push_back(std::uint8_t(x * 7 + y * 13 + seed));
        return columns;
    }
    FileBuilder& Entry(unsigned width, unsigned height, const Bytes& columns) {
        return Text("zebLib100").Word(height).Word(width).Raw(columns);
    }
};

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

    std::filesystem::path m_dir;
    std::vector<CString> m_messages;
    MessageBoxHandler m_previous;
    std::size_t m_liveBitmaps = 0, m_livePalettes = 0, m_liveDCs = 0;
};

}  // namespace zebtest
