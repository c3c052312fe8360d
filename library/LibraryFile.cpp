// The library file's reader and writer.
//
// All numbers little-endian, no padding anywhere, nothing after the last entry:
//
// | offset | size   | field                                                        |
// |--------|--------|--------------------------------------------------------------|
// | 0      | 3      | magic "ZEB" (read, never compared)                           |
// | 3      | 768    | palette: 256 x red, green, blue; each a component >> 2, 0-63 |
// | 771    | 2      | entry count n                                                |
// | 773    |        | n entries, in strip order:                                   |
// |   +0   | 9      |   tag "zebLib100" (read, never compared)                     |
// |   +9   | 2      |   height H, 1-65535                                          |
// |   +11  | 2      |   width W, 1-65535                                           |
// |   +13  | W x H  |   pixels, column by column, each column top to bottom; one   |
// |        |        |   index into the file's palette per pixel                    |
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "library/DisplayContext.h"
#include "library/ZEBkitDoc.h"

namespace {

constexpr char kMagic[] = "ZEB";
constexpr char kTag[] = "zebLib100";
constexpr UINT kMagicLength = 3;
constexpr UINT kTagLength = 9;
constexpr UINT kColours = 256;
constexpr std::size_t kFieldLimit = 65535;  // the format's 16-bit count and sizes

// A library the format cannot hold (too many entries, an entry too large, or
// one whose pixels cannot be had). Raised before anything is written; the
// save sequence reports it as a failed save.
class CLibraryNotSavableException : public CException {
public:
    CString GetErrorMessage() const override { return "Failed to save document."; }
};

[[noreturn]] void ThrowNotSavable() { throw CLibraryNotSavableException(); }

// A file that does not hold what its counts and sizes announce.
[[noreturn]] void ThrowBadFile(const CArchive& ar) {
    AfxThrowArchiveException(CArchiveException::endOfFile,
                             ar.GetFile() ? ar.GetFile()->GetFilePath() : CString());
}

std::unique_ptr<BYTE[]> AllocateBytes(std::size_t count) {
    try {
        return std::make_unique_for_overwrite<BYTE[]>(count);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

void ReadExactly(CArchive& ar, void* buffer, UINT count) {
    if (ar.Read(buffer, count) != count) ThrowBadFile(ar);
}

WORD ReadWord(CArchive& ar) {
    BYTE bytes[2];
    ReadExactly(ar, bytes, 2);
    return WORD(bytes[0] | (bytes[1] << 8));
}

void WriteWord(CArchive& ar, std::size_t value) {
    const BYTE bytes[2] = {BYTE(value), BYTE(value >> 8)};
    ar.Write(bytes, 2);
}

// dst[j * dstStride + i] = src[i * srcStride + j] for i < rows, j < cols.
// Works in tiles of 64 x 64, each made of 16 x 16 blocks; the edges that do
// not fill a tile go block by block, those that do not fill a block byte by byte.
constexpr std::size_t kBlock = 16;
// Bytes of column-order pixels the writer holds at once.
constexpr std::size_t kBandBytes = std::size_t(1) << 20;

inline void TransposeBlock16(const BYTE* src, std::size_t srcStride, BYTE* dst, std::size_t dstStride) {
#if defined(__SSE2__)
    // Interleave rows pairwise at 8, 16, 32 and 64 bits: after the fourth
    // step each register holds one column of the block.
    __m128i r[16];
    for (std::size_t k = 0; k < 16; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k * srcStride));
    __m128i s1[8][2];
    for (int p = 0; p < 8; ++p) {
        s1[p][0] = _mm_unpacklo_epi8(r[2 * p], r[2 * p + 1]);
        s1[p][1] = _mm_unpackhi_epi8(r[2 * p], r[2 * p + 1]);
    }
    __m128i s2[4][4];
    for (int q = 0; q < 4; ++q)
        for (int h = 0; h < 2; ++h) {
            s2[q][2 * h] = _mm_unpacklo_epi16(s1[2 * q][h], s1[2 * q + 1][h]);
            s2[q][2 * h + 1] = _mm_unpackhi_epi16(s1[2 * q][h], s1[2 * q + 1][h]);
        }
    __m128i s3[2][8];
    for (int o = 0; o < 2; ++o)
        for (int m = 0; m < 4; ++m) {
            s3[o][2 * m] = _mm_unpacklo_epi32(s2[2 * o][m], s2[2 * o + 1][m]);
            s3[o][2 * m + 1] = _mm_unpackhi_epi32(s2[2 * o][m], s2[2 * o + 1][m]);
        }
    for (std::size_t n = 0; n < 8; ++n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * n) * dstStride), _mm_unpacklo_epi64(s3[0][n], s3[1][n]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * n + 1) * dstStride),
                         _mm_unpackhi_epi64(s3[0][n], s3[1][n]));
    }
#else
    for (std::size_t j = 0; j < kBlock; ++j)
        for (std::size_t i = 0; i < kBlock; ++i) dst[j * dstStride + i] = src[i * srcStride + j];
#endif
}

// A whole tile goes through two small buffers, so that every source and
// destination line is touched once, in one go: with row lengths of a power
// of two, lines a row apart share a cache set and would evict each other.
constexpr std::size_t kTile = 64;

void TransposeTile(const BYTE* src, std::size_t srcStride, BYTE* dst, std::size_t dstStride) {
    alignas(64) BYTE in[kTile * kTile];
    alignas(64) BYTE out[kTile * kTile];
    for (std::size_t r = 0; r < kTile; ++r) std::memcpy(in + r * kTile, src + r * srcStride, kTile);
    for (std::size_t i = 0; i < kTile; i += kBlock)
        for (std::size_t j = 0; j < kTile; j += kBlock) TransposeBlock16(in + i * kTile + j, kTile, out + j * kTile + i, kTile);
    for (std::size_t c = 0; c < kTile; ++c) std::memcpy(dst + c * dstStride, out + c * kTile, kTile);
}

void TransposeBlock(const BYTE* src, std::size_t srcStride, BYTE* dst, std::size_t dstStride,
                    std::size_t rows, std::size_t cols) {
    auto blockwise = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t i = i0; i < i1; i += kBlock)
            for (std::size_t j = j0; j < j1; j += kBlock)
                TransposeBlock16(src + i * srcStride + j, srcStride, dst + j * dstStride + i, dstStride);
    };
    auto bytewise = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t i = i0; i < i1; ++i)
            for (std::size_t j = j0; j < j1; ++j) dst[j * dstStride + i] = src[i * srcStride + j];
    };
    const std::size_t tileRows = rows - rows % kTile, tileCols = cols - cols % kTile;
    const std::size_t blockRows = rows - rows % kBlock, blockCols = cols - cols % kBlock;
    for (std::size_t i = 0; i < tileRows; i += kTile)
        for (std::size_t j = 0; j < tileCols; j += kTile)
            TransposeTile(src + i * srcStride + j, srcStride, dst + j * dstStride + i, dstStride);
    blockwise(0, tileRows, tileCols, blockCols);   // right of the tiles
    blockwise(tileRows, blockRows, 0, blockCols);  // below them
    bytewise(0, blockRows, blockCols, cols);       // right of the blocks
    bytewise(blockRows, rows, 0, cols);            // below them
}

// Pixels of an entry that is not in the display's 8-bit format (a monochrome
// or true-colour bitmap pasted from elsewhere), each mapped to the nearest
// colour of the palette being written. Answers H rows of W indices.
std::unique_ptr<BYTE[]> ToPaletteIndices(const gdi::BITMAP& bm, const BYTE* bits,
                                         const gdi::PALETTEENTRY* table) {
    const std::size_t width = std::size_t(bm.bmWidth), height = std::size_t(bm.bmHeight);
    const std::size_t stride = std::size_t(bm.bmWidthBytes);
    auto indices = AllocateBytes(width * height);
    if (bm.bmBitsPixel == 1) {
        // A set bit is white, a clear one black.
        const BYTE black = BYTE(gdi::NearestColour(table, kColours, gdi::RGB(0, 0, 0), -1));
        const BYTE white = BYTE(gdi::NearestColour(table, kColours, gdi::RGB(255, 255, 255), -1));
        for (std::size_t y = 0; y < height; ++y) {
            const BYTE* row = bits + y * stride;
            for (std::size_t x = 0; x < width; ++x)
                indices[y * width + x] = (row[x / 8] & (0x80 >> (x % 8))) ? white : black;
        }
    } else {
        // 0x00RRGGBB per pixel, little-endian. Each distinct colour is looked up once.
        std::unordered_map<gdi::COLORREF, BYTE> nearest;
        for (std::size_t y = 0; y < height; ++y) {
            const BYTE* row = bits + y * stride;
            for (std::size_t x = 0; x < width; ++x) {
                const BYTE* p = row + 4 * x;
                const gdi::COLORREF colour = gdi::RGB(p[2], p[1], p[0]);
                auto found = nearest.find(colour);
                if (found == nearest.end())
                    found = nearest.emplace(colour, BYTE(gdi::NearestColour(table, kColours, colour, -1))).first;
                indices[y * width + x] = found->second;
            }
        }
    }
    return indices;
}

void WriteLibrary(CZEBkitDoc& doc, CArchive& ar) {
    // Everything the format cannot hold is refused before the first byte.
    const std::size_t count = std::size_t(doc.m_bitmaps.GetSize());
    if (count > kFieldLimit) ThrowNotSavable();
    std::vector<gdi::BITMAP> sizes(count);
    for (std::size_t i = 0; i < count; ++i) {
        gdi::BITMAP& bm = sizes[i];
        if (!doc.m_bitmaps[i]->GetBitmap(&bm)) ThrowNotSavable();
        const bool knownDepth = bm.bmBitsPixel == 8 || bm.bmBitsPixel == 1 || bm.bmBitsPixel == 32;
        const std::uint64_t bytes = std::uint64_t(std::max(bm.bmWidthBytes, 0)) * std::uint64_t(std::max(bm.bmHeight, 0));
        if (bm.bmWidth < 1 || bm.bmHeight < 1 || std::size_t(bm.bmWidth) > kFieldLimit ||
            std::size_t(bm.bmHeight) > kFieldLimit || bm.bmPlanes != 1 || !knownDepth ||
            bytes > std::uint64_t(std::numeric_limits<LONG>::max()))
            ThrowNotSavable();
    }

    ar.WriteString(kMagic);

    // The stored pixels index the display's colour table, so that table, with
    // the library palette realised into it, is the palette written.
    CMainWindowDC dc;
    gdi::PALETTEENTRY table[kColours];
    {
        CForegroundPalette realised(dc, doc.GetLibraryPalette());
        for (UINT i = 0; i < kColours; ++i) gdi::GetSystemPaletteEntries(dc, i, 1, &table[i]);
    }
    BYTE stored[3 * kColours];
    for (UINT k = 0; k < kColours; ++k) {
        stored[3 * k] = BYTE(table[k].peRed >> 2);
        stored[3 * k + 1] = BYTE(table[k].peGreen >> 2);
        stored[3 * k + 2] = BYTE(table[k].peBlue >> 2);
    }
    ar.Write(stored, sizeof stored);
    WriteWord(ar, count);

    std::unique_ptr<BYTE[]> columns;  // reused from entry to entry
    std::size_t columnsSize = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const gdi::BITMAP& bm = sizes[i];
        const std::size_t width = std::size_t(bm.bmWidth), height = std::size_t(bm.bmHeight);
        const std::size_t byteCount = std::size_t(bm.bmWidthBytes) * height;
        const gdi::HBITMAP handle = doc.m_bitmaps[i]->GetSafeHandle();
        // An 8-bit entry's rows are read where they are: the same bytes
        // GetBitmapBits would copy out, without a copy of a large entry.
        const BYTE* rows = bm.bmBitsPixel == 8 ? gdi::BitmapData(handle) : nullptr;
        std::unique_ptr<BYTE[]> bits;
        if (!rows) {
            bits = AllocateBytes(byteCount);
            if (gdi::GetBitmapBits(handle, LONG(byteCount), bits.get()) != LONG(byteCount)) ThrowNotSavable();
            rows = bits.get();
        }
        std::size_t rowLength = std::size_t(bm.bmWidthBytes);  // the row filler is skipped by the transposition
        std::unique_ptr<BYTE[]> indices;
        if (bm.bmBitsPixel != 8) {
            indices = ToPaletteIndices(bm, bits.get(), table);
            rows = indices.get();
            rowLength = width;
        }
        ar.WriteString(kTag);
        WriteWord(ar, height);
        WriteWord(ar, width);
        // Column order, a band of columns at a time through one bounded
        // buffer: the bytes are those of the whole block transposed at once.
        const std::size_t band = std::max<std::size_t>(1, std::min(width, kBandBytes / height));
        if (!columns || columnsSize < band * height) {
            columnsSize = band * height;
            columns = AllocateBytes(columnsSize);
        }
        for (std::size_t first = 0; first < width; first += band) {
            const std::size_t n = std::min(band, width - first);
            TransposeBlock(rows + first, rowLength, columns.get(), height, height, n);
            ar.Write(columns.get(), UINT(n * height));
        }
    }
}

void ReadLibrary(CZEBkitDoc& doc, CArchive& ar) {
    char magic[kMagicLength + 1];
    ar.ReadString(magic, kMagicLength);

    BYTE stored[3 * kColours];
    ReadExactly(ar, stored, sizeof stored);
    gdi::LOGPALETTE description;
    description.palVersion = 0x300;
    description.palNumEntries = kColours;
    gdi::BITMAPINFO info;
    for (UINT k = 0; k < kColours; ++k) {
        gdi::PALETTEENTRY& entry = description.palPalEntry[k];
        entry.peRed = BYTE(stored[3 * k] << 2);
        entry.peGreen = BYTE(stored[3 * k + 1] << 2);
        entry.peBlue = BYTE(stored[3 * k + 2] << 2);
        entry.peFlags = 0;
        info.bmiColors[k] = {entry.peBlue, entry.peGreen, entry.peRed, 0};
    }
    // Without a palette the load goes on; the entries then take the display's default colours.
    if (gdi::HPALETTE palette = gdi::CreatePalette(&description)) doc.m_palette.Attach(palette);

    const std::size_t count = ReadWord(ar);
    if (count == 0) return;

    CMainWindowDC dc;
    CForegroundPalette realised(dc, doc.GetLibraryPalette());
    info.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = gdi::BI_RGB;

    for (std::size_t n = 0; n < count; ++n) {
        char tag[kTagLength + 1];
        ar.ReadString(tag, kTagLength);
        const std::size_t height = ReadWord(ar);
        const std::size_t width = ReadWord(ar);
        // Nothing is allocated for pixels the file cannot hold.
        const std::size_t size = width * height;
        if (size == 0 || size > ar.GetRemaining()) ThrowBadFile(ar);
        auto columns = AllocateBytes(size);
        ReadExactly(ar, columns.get(), UINT(size));

        // Column order back to rows, each row extended with zeros to 4 bytes.
        const std::size_t stride = (width + 3) & ~std::size_t(3);
        auto rows = AllocateBytes(stride * height);
        TransposeBlock(columns.get(), height, rows.get(), stride, width, height);
        columns.reset();
        if (stride != width)
            for (std::size_t y = 0; y < height; ++y)
                std::memset(rows.get() + y * stride + width, 0, stride - width);

        info.bmiHeader.biWidth = LONG(width);
        info.bmiHeader.biHeight = -LONG(height);
        info.bmiHeader.biSizeImage = DWORD(stride * height);
        auto entry = std::make_unique<gdi::CBitmap>();
        gdi::HBITMAP bitmap = gdi::CreateDIBitmap(dc, &info.bmiHeader, gdi::CBM_INIT, rows.get(), &info,
                                                  gdi::DIB_RGB_COLORS);
        if (!bitmap) ThrowBadFile(ar);
        entry->Attach(bitmap);
        doc.m_bitmaps.Add(entry.get());
        entry.release();
    }
}

}  // namespace

void CZEBkitDoc::Serialize(CArchive& ar) {
    // Memory runs out as the framework's error, which the sequences report.
    try {
        if (ar.IsLoading())
            ReadLibrary(*this, ar);
        else
            WriteLibrary(*this, ar);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

void CZEBkitDoc::TransposePixels(BYTE* pixels, WORD rows, WORD cols) {
    if (rows == 0 || cols == 0) return;
    const std::uint32_t size = std::uint32_t(rows) * cols;
    auto temp = AllocateBytes(size);
    TransposeBlock(pixels, cols, temp.get(), rows, rows, cols);
    std::memcpy(pixels, temp.get(), size);
}
