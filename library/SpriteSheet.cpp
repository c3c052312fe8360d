/*
 * Lays out a library's entries on one 8-bit sheet, writes that sheet as PNG bytes with a JSON
 * frame list, and cuts a picture back into entries. On the way out, the result of EntrySizes goes
 * to LayOutSheet, whose layout then drives ComposeSheet, SheetPicture and SheetJson; frame k
 * stands for entry k throughout, so the library must not change between these calls. On the way
 * in, SheetSlicer::Read comes first and fills the private library, the indices and the background
 * that Cells, AddCells and GiveColours work from.
 */
#include "library/SpriteSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "library/ImportBitmap.h"
#include "library/Json.h"
#include "library/LibraryColours.h"
#include "platform/desktop/PngReader.h"
#include "platform/desktop/PngWriter.h"
#include "platform/framework/File.h"

namespace {

// Rows of `columns` frames; each column as wide as its widest frame, each
// row as high as its highest, so the frames line up in a grid.
void LayOutGrid(std::span<const SheetRect> sizes, int columns, std::int64_t padding,
                std::vector<SheetRect>& frames, std::int64_t& width, std::int64_t& height) {
    const std::size_t n = sizes.size();
    // Fewer frames than columns shrink the grid to the frames, so no empty columns add their
    // padding to the width.
    const std::size_t cols = std::min<std::size_t>(std::size_t(columns), n);
    std::vector<std::int64_t> colX(cols + 1, padding);
    for (std::size_t c = 0; c < cols; ++c) {
        std::int64_t widest = 0;
        for (std::size_t k = c; k < n; k += cols) widest = std::max<std::int64_t>(widest, sizes[k].w);
        // Column starts accumulate, and the last element is the sheet's width. Widest frames of 10
        // and 20 with padding 2 give 2, 14 and 36: columns at 2 and 14, sheet 36 wide.
        colX[c + 1] = colX[c] + widest + padding;
    }
    width = colX[cols];
    std::int64_t y = padding;
    for (std::size_t row = 0; row * cols < n; ++row) {
        std::int64_t highest = 0;
        for (std::size_t k = row * cols; k < std::min(n, (row + 1) * cols); ++k) {
            highest = std::max<std::int64_t>(highest, sizes[k].h);
            // Positions are summed in 64 bits and clamped only to fit the int fields; LayOutSheet
            // tests the unclamped width and height afterwards.
            frames[k].x = int(std::min<std::int64_t>(colX[k - row * cols], INT32_MAX));
            frames[k].y = int(std::min<std::int64_t>(y, INT32_MAX));
        }
        y += highest + padding;
    }
    height = y;
}

// Shelves: the frames, highest first, left to right in rows no wider than
// the side of a square of their total area (or the widest frame).
void LayOutPacked(std::span<const SheetRect> sizes, std::int64_t padding, std::vector<SheetRect>& frames,
                  std::int64_t& width, std::int64_t& height) {
    double area = 0;
    std::int64_t widest = 0;
    for (const SheetRect& s : sizes) {
        area += double(s.w + padding) * double(s.h + padding);
        widest = std::max<std::int64_t>(widest, s.w);
    }
    // The area counts one padding per frame in both directions. Four 10 x 10 frames without
    // padding have area 400, so the limit is 20 and they end as two shelves of two.
    const std::int64_t limit = std::max<std::int64_t>(widest + padding, std::int64_t(std::ceil(std::sqrt(area))));
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Only the order of placing is sorted; frames stay indexed by entry. The stable sort keeps
    // entries of equal size in library order, so the same sizes give the same sheet.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sizes[a].h != sizes[b].h ? sizes[a].h > sizes[b].h : sizes[a].w > sizes[b].w;
    });
    std::int64_t x = padding, y = padding, shelf = 0;
    width = 0;
    for (std::size_t k : order) {
        // The first test lets a shelf take its first frame whatever its width, so no shelf is left
        // empty. The limit leaves out the left padding, hence the padding added on its side.
        if (x > padding && x + sizes[k].w + padding > limit + padding) {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        frames[k].x = int(std::min<std::int64_t>(x, INT32_MAX));
        frames[k].y = int(std::min<std::int64_t>(y, INT32_MAX));
        x += sizes[k].w + padding;
        shelf = std::max<std::int64_t>(shelf, sizes[k].h);
        // The width is that of the longest shelf with its closing padding, which can be less than
        // the limit allowed.
        width = std::max(width, x);
    }
    // The loop adds a shelf's height only when the next one starts, so the last shelf is added
    // here.
    height = y + shelf + padding;
}

}  // namespace

SheetLayout LayOutSheet(std::span<const SheetRect> sizes, const SheetOptions& options) {
    if (sizes.empty()) throw SheetError("the library has no entries");
    const std::int64_t padding = std::max(options.padding, 0);
    SheetLayout layout;
    layout.frames.resize(sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        layout.frames[k].w = sizes[k].w;
        layout.frames[k].h = sizes[k].h;
    }
    std::int64_t width = 0, height = 0;
    switch (options.arrangement) {
        case SheetArrangement::Row:
            // A single row is a grid with as many columns as frames.
            LayOutGrid(sizes, int(std::min<std::size_t>(sizes.size(), INT32_MAX)), padding, layout.frames, width, height);
            break;
        case SheetArrangement::Columns:
            // At least one column, because LayOutGrid steps through the frames by the column count
            // and would not advance with 0.
            LayOutGrid(sizes, std::max(options.columns, 1), padding, layout.frames, width, height);
            break;
        case SheetArrangement::Packed: LayOutPacked(sizes, padding, layout.frames, width, height); break;
    }
    // The added 1 is the filter byte that starts each PNG row. 16383 x 16384 comes to exactly 256
    // MiB and passes; 16384 x 16384 does not.
    if (std::uint64_t(width + 1) * std::uint64_t(height) > kMaxSheetBytes)
        throw SheetError("the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, more than one PNG picture holds here (256 MiB)");
    layout.width = int(width);
    layout.height = int(height);
    return layout;
}

std::vector<SheetRect> EntrySizes(CZEBkitDoc& doc) {
    std::vector<SheetRect> sizes;
    sizes.reserve(std::size_t(doc.m_bitmaps.GetSize()));
    for (int k = 0; k < int(doc.m_bitmaps.GetSize()); ++k) {
        gdi::BITMAP info{};
        doc.m_bitmaps[k]->GetBitmap(&info);
        sizes.push_back({0, 0, int(info.bmWidth), int(info.bmHeight)});
    }
    return sizes;
}

// The layout must have been made from this library in its present order, since frame k is filled
// from entry k.
std::vector<std::uint8_t> ComposeSheet(CZEBkitDoc& doc, const SheetLayout& layout, std::uint8_t fill) {
    const std::size_t width = std::size_t(layout.width);
    std::vector<std::uint8_t> sheet(width * std::size_t(layout.height), fill);
    std::vector<std::uint8_t> rows;
    for (std::size_t k = 0; k < layout.frames.size(); ++k) {
        gdi::HBITMAP entry = doc.m_bitmaps[int(k)]->GetSafeHandle();
        gdi::BITMAP info{};
        gdi::GetObject(entry, sizeof info, &info);
        const SheetRect& f = layout.frames[k];
        // The size is compared as well as the depth: the copy below trusts the frame's width and
        // height, so an entry that differs from its frame must stop here.
        if (info.bmBitsPixel != 8 || info.bmWidth != f.w || info.bmHeight != f.h)
            throw EntryFileError("entry " + std::to_string(k) + " has " + std::to_string(info.bmBitsPixel) +
                                 " bits per pixel, not 8");
        // A bitmap's rows can be longer than its width, so the source advances by this stride
        // while only the frame's width is copied.
        const std::size_t stride = std::size_t(info.bmWidthBytes);
        rows.resize(stride * std::size_t(f.h));
        gdi::GetBitmapBits(entry, gdi::LONG(rows.size()), rows.data());
        for (std::size_t y = 0; y < std::size_t(f.h); ++y)
            std::memcpy(sheet.data() + (std::size_t(f.y) + y) * width + std::size_t(f.x), rows.data() + y * stride,
                        std::size_t(f.w));
    }
    return sheet;
}

std::vector<std::uint8_t> SheetPicture(CZEBkitDoc& doc, const SheetLayout& layout, const SheetOptions& options) {
    // -1 means no transparent index and cannot be a pixel value, so the padding is then filled
    // with 0; the encoder still gets the -1.
    const std::uint8_t fill = std::uint8_t(options.transparent < 0 ? 0 : options.transparent);
    const std::vector<std::uint8_t> indices = ComposeSheet(doc, layout, fill);
    // A sheet is the whole library in one picture: zlib's fast setting keeps it
    // about as quick as writing the entries as files (a plain level is twice that).
    return png::EncodeIndexed(std::uint32_t(layout.width), std::uint32_t(layout.height), indices,
                              FullRangePalette(LibraryColours(doc)), options.transparent, png::Compression::Fast);
}

std::string SheetJson(const SheetLayout& layout, const std::string& image, const std::string& app,
                      const std::string& version) {
    std::string out = "{\"frames\": [";
    char line[192];
    for (std::size_t k = 0; k < layout.frames.size(); ++k) {
        const SheetRect& f = layout.frames[k];
        // Names are the entry number padded to four digits: 7 gives 0007, 12345 stays whole.
        // Frames are never trimmed, so sourceSize repeats the frame's size.
        std::snprintf(line, sizeof line,
                      "%s\n  {\"filename\": \"%04zu\", \"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, "
                      "\"sourceSize\": {\"w\": %d, \"h\": %d}}",
                      k ? "," : "", k, f.x, f.y, f.w, f.h, f.w, f.h);
        out += line;
    }
    // The three closing braces end size, meta and the whole object. The strings of unknown length
    // bypass this fixed buffer and are appended through json::Quote.
    std::snprintf(line, sizeof line, "\"size\": {\"w\": %d, \"h\": %d}}}\n", layout.width, layout.height);
    out += "\n],\n\"meta\": {\"app\": " + json::Quote(app) + ", \"version\": " + json::Quote(version) +
           ", \"image\": " + json::Quote(image) + ", \"format\": \"I8\", " + line;
    return out;
}

namespace {

// The index whose cells count as empty: a PNG's one fully transparent colour, else 0.
int BackgroundIndex(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
    std::vector<std::uint8_t> bytes(std::size_t(file.GetLength()));
    if (file.Read(bytes.data(), UINT(bytes.size())) != bytes.size() || !png::HasPngSignature(bytes)) return 0;
    try {
        const png::DecodedPng picture = png::DecodePng(bytes);
        int found = -1;
        for (std::size_t k = 0; k < picture.paletteAlpha.size(); ++k)
            if (picture.paletteAlpha[k] == 0) found = found < 0 ? int(k) : -2;
        return std::max(found, 0);
    } catch (const png::PngFormatError&) {
        // A picture that cannot be decoded here still gets a background, as the import in Read has
        // already accepted it.
        return 0;
    }
}

// The library to gets a copy of the palette from, all its entries, so that
// the same indices mean the same colours in both.
void CopyPalette(gdi::CPalette& from, CZEBkitDoc& to) {
    gdi::LOGPALETTE description;
    description.palVersion = 0x300;
    // The count returned becomes the size of the copy, so a palette of fewer than 256 entries
    // stays that short.
    description.palNumEntries = gdi::WORD(gdi::GetPaletteEntries(from.GetSafeHandle(), 0, 256, description.palPalEntry));
    if (!to.m_palette.CreatePalette(&description)) AfxThrowMemoryException();
}

// The cell must lie wholly on the picture, as those from Cells do; nothing is clipped. The first
// differing pixel ends the search.
bool CellIsEmpty(const EntryIndices& sheet, const SheetRect& cell, int background) {
    for (int j = 0; j < cell.h; ++j) {
        const std::uint8_t* row =
            sheet.indices.data() + std::size_t(cell.y + j) * std::size_t(sheet.width) + std::size_t(cell.x);
        for (int i = 0; i < cell.w; ++i)
            if (row[i] != background) return false;
    }
    return true;
}

}  // namespace

BOOL SheetSlicer::Read(CZEBkitDoc& target, const CString& path, Dither dither) {
    m_library.DeleteContents();
    // The palette has to be in place before the import, which maps the picture onto the colours it
    // finds in m_library.
    if (gdi::CPalette* palette = target.GetLibraryPalette()) CopyPalette(*palette, m_library);
    if (!ImportBitmapFile(m_library, path, dither)) return FALSE;
    gdi::CBitmap owned;  // the picture itself is no entry
    // The import appended the picture as the last entry. Once detached it belongs to owned, which
    // deletes it on return; m_library is kept for its palette.
    owned.Attach(m_library.DetachBitmap(int(m_library.m_bitmaps.GetSize()) - 1));
    m_pixels = ReadEntryIndices(owned.GetSafeHandle());
    m_background = BackgroundIndex(path);
    return TRUE;
}

std::array<bmp::Rgb, 256> SheetSlicer::Colours() { return LibraryColours(m_library).Table(); }

std::vector<SheetCell> SheetSlicer::Cells(const SheetGrid& grid) const {
    const EntryIndices& p = m_pixels;
    // Counts the cells that fit after the margin, the last one needing no spacing behind it. Side
    // 100, margin 2, cell 16, spacing 1: 82 / 17 + 1 = 5, the fifth covering 70 to 85; a sixth
    // would end past 100.
    auto count = [&](int side, int cell) {
        return side - grid.margin < cell ? 0 : (side - grid.margin - cell) / (cell + grid.spacing) + 1;
    };
    const int columns = count(p.width, grid.cellWidth), rows = count(p.height, grid.cellHeight);
    if (columns == 0 || rows == 0)
        throw SheetError("the sheet's " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                         " pixels hold no cell of " + std::to_string(grid.cellWidth) + " x " +
                         std::to_string(grid.cellHeight) + (grid.margin ? " inside the margin" : ""));
    std::vector<SheetCell> cells;
    cells.reserve(std::size_t(columns) * std::size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const SheetRect rect{grid.margin + c * (grid.cellWidth + grid.spacing),
                                 grid.margin + r * (grid.cellHeight + grid.spacing), grid.cellWidth, grid.cellHeight};
            // Empty cells stay in the list, only marked, so the caller can change keepEmpty
            // without cutting again.
            cells.push_back({rect, CellIsEmpty(p, rect, m_background)});
        }
    return cells;
}

// Uses the same condition as the loop in AddCells, so the number checked against the limit is the
// number added.
int SheetSlicer::EntryCount(const std::vector<SheetCell>& cells, bool keepEmpty) {
    return int(std::count_if(cells.begin(), cells.end(), [&](const SheetCell& c) { return keepEmpty || !c.empty; }));
}

void SheetSlicer::AddCells(CZEBkitDoc& target, const std::vector<SheetCell>& cells, bool keepEmpty) {
    // Checked before the target is touched, so a refusal leaves both its palette and its entries
    // as they were.
    if (std::int64_t(target.m_bitmaps.GetSize()) + EntryCount(cells, keepEmpty) > CZEBkitDoc::kMaxEntries)
        throw SheetError("the sheet has more cells than the library has room for (65535 entries)");
    GiveColours(target);
    for (const SheetCell& cell : cells)
        if (keepEmpty || !cell.empty) AddCell(target, m_pixels, cell.rect);
}

// A target with a palette keeps it: Read has already mapped the picture onto those colours,
// provided it was given the same target.
void SheetSlicer::GiveColours(CZEBkitDoc& target) {
    if (!target.GetLibraryPalette())
        if (gdi::CPalette* palette = m_library.GetLibraryPalette()) CopyPalette(*palette, target);
}

void SheetSlicer::AddCell(CZEBkitDoc& target, const EntryIndices& source, const SheetRect& rect) {
    // Rounds up to an even number of bytes: width 5 gives 6, width 6 stays 6. The spare byte keeps
    // the 0 the buffer starts with.
    const std::size_t stride = (std::size_t(rect.w) + 1) & ~std::size_t(1);  // device bitmaps have even rows
    std::vector<std::uint8_t> rows(stride * std::size_t(rect.h), 0);
    for (std::size_t j = 0; j < std::size_t(rect.h); ++j)
        std::memcpy(rows.data() + j * stride,
                    source.indices.data() + (std::size_t(rect.y) + j) * std::size_t(source.width) + std::size_t(rect.x),
                    std::size_t(rect.w));
    if (!target.AddBitmap(gdi::CreateBitmap(rect.w, rect.h, 1, 8, rows.data()))) AfxThrowMemoryException();
}
