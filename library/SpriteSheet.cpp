/*
 * Places the entries of a library on one sheet and produces its pixels, PNG bytes and JSON frame
 * list. EntrySizes supplies the sizes, LayOutSheet turns them into positions through the grid or
 * shelf helper, and SheetPicture has ComposeSheet copy the pixels there before encoding them.
 * SheetJson describes the same layout, so picture and list agree only when both get the same one.
 * Index k means entry k at every step, so the library must not change between measuring and
 * composing.
 */
#include "library/SpriteSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "library/EntryFile.h"
#include "library/Json.h"
#include "library/LibraryColours.h"
#include "library/ZEBkitDoc.h"
#include "platform/desktop/PngWriter.h"

namespace {

// Rows of `columns` frames; each column as wide as its widest frame, each
// row as high as its highest, so the frames line up in a grid.
void LayOutGrid(std::span<const SheetRect> sizes, int columns, std::int64_t padding,
                std::vector<SheetRect>& frames, std::int64_t& width, std::int64_t& height) {
    const std::size_t n = sizes.size();
    // Capped at the number of frames, so no empty columns add padding. LayOutSheet has already
    // refused an empty list, so this is at least 1.
    const std::size_t cols = std::min<std::size_t>(std::size_t(columns), n);
    // colX[c] is the left edge of column c, and the extra last element is the sheet's width.
    // Widths 10 and 20 with padding 2 give 2, 14 and 36.
    std::vector<std::int64_t> colX(cols + 1, padding);
    for (std::size_t c = 0; c < cols; ++c) {
        std::int64_t widest = 0;
        for (std::size_t k = c; k < n; k += cols) widest = std::max<std::int64_t>(widest, sizes[k].w);
        colX[c + 1] = colX[c] + widest + padding;
    }
    width = colX[cols];
    std::int64_t y = padding;
    for (std::size_t row = 0; row * cols < n; ++row) {
        std::int64_t highest = 0;
        for (std::size_t k = row * cols; k < std::min(n, (row + 1) * cols); ++k) {
            highest = std::max<std::int64_t>(highest, sizes[k].h);
            // Sums are kept in 64 bits and clamped only to make the narrowing well defined;
            // LayOutSheet judges the size by the unclamped width and height.
            frames[k].x = int(std::min<std::int64_t>(colX[k - row * cols], INT32_MAX));
            frames[k].y = int(std::min<std::int64_t>(y, INT32_MAX));
        }
        // The padding added after the last row becomes the bottom margin.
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
        // Each frame is counted with the padding on its right and below, the space it really takes
        // on a shelf.
        area += double(s.w + padding) * double(s.h + padding);
        widest = std::max<std::int64_t>(widest, s.w);
    }
    // Never less than the widest frame with its padding, so every frame fits on a shelf of its
    // own.
    const std::int64_t limit = std::max<std::int64_t>(widest + padding, std::int64_t(std::ceil(std::sqrt(area))));
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Similar heights next to each other waste less of a shelf. Equal sizes keep entry order, so
    // the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sizes[a].h != sizes[b].h ? sizes[a].h > sizes[b].h : sizes[a].w > sizes[b].w;
    });
    std::int64_t x = padding, y = padding, shelf = 0;
    width = 0;
    for (std::size_t k : order) {
        // The first frame of a shelf is placed without a test. Four 10 x 10 frames with padding 2
        // have area 576 and limit 24: the second ends at exactly 26 and stays, the third would
        // need 38 and opens a shelf at y = 14.
        if (x > padding && x + sizes[k].w + padding > limit + padding) {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        // Stored under the entry's own index, so the sorting affects positions but not the order
        // of the list.
        frames[k].x = int(std::min<std::int64_t>(x, INT32_MAX));
        frames[k].y = int(std::min<std::int64_t>(y, INT32_MAX));
        x += sizes[k].w + padding;
        shelf = std::max<std::int64_t>(shelf, sizes[k].h);
        width = std::max(width, x);
    }
    // The last shelf is never closed inside the loop, so its height is added here.
    height = y + shelf + padding;
}

}  // namespace

SheetLayout LayOutSheet(std::span<const SheetRect> sizes, const SheetOptions& options) {
    if (sizes.empty()) throw SheetError("the library has no entries");
    // A negative padding counts as 0. The 64-bit type also carries the helpers' sums past the
    // range of int.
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
            // One row is a grid with as many columns as there are entries.
            LayOutGrid(sizes, int(std::min<std::size_t>(sizes.size(), INT32_MAX)), padding, layout.frames, width, height);
            break;
        case SheetArrangement::Columns:
            LayOutGrid(sizes, std::max(options.columns, 1), padding, layout.frames, width, height);
            break;
        case SheetArrangement::Packed: LayOutPacked(sizes, padding, layout.frames, width, height); break;
    }
    // Checked before the casts to int below. The extra byte per row is the PNG filter byte: 16383
    // x 16384 comes to exactly 256 MiB and passes, one column more does not.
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

std::vector<std::uint8_t> ComposeSheet(CZEBkitDoc& doc, const SheetLayout& layout, std::uint8_t fill) {
    const std::size_t width = std::size_t(layout.width);
    // Filled up front, so padding and the gaps beside smaller frames need no drawing of their own.
    std::vector<std::uint8_t> sheet(width * std::size_t(layout.height), fill);
    std::vector<std::uint8_t> rows;
    for (std::size_t k = 0; k < layout.frames.size(); ++k) {
        gdi::HBITMAP entry = doc.m_bitmaps[int(k)]->GetSafeHandle();
        gdi::BITMAP info{};
        gdi::GetObject(entry, sizeof info, &info);
        const SheetRect& f = layout.frames[k];
        // The copy below takes f.w bytes from each of f.h rows, which holds only for one byte a
        // pixel and the very size the layout was made from.
        if (info.bmBitsPixel != 8 || info.bmWidth != f.w || info.bmHeight != f.h)
            throw EntryFileError("entry " + std::to_string(k) + " has " + std::to_string(info.bmBitsPixel) +
                                 " bits per pixel, not 8");
        // Bitmap rows can be longer than the picture is wide because of alignment, so the source
        // steps by stride and the sheet by width.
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
    // Only the fill turns -1 into 0; the encoder below still gets the -1 that means no
    // transparency.
    const std::uint8_t fill = std::uint8_t(options.transparent < 0 ? 0 : options.transparent);
    const std::vector<std::uint8_t> indices = ComposeSheet(doc, layout, fill);
    return png::EncodeIndexed(std::uint32_t(layout.width), std::uint32_t(layout.height), indices,
                              FullRangePalette(LibraryColours(doc)), options.transparent);
}

std::string SheetJson(const SheetLayout& layout, const std::string& image, const std::string& app,
                      const std::string& version) {
    std::string out = "{\"frames\": [";
    // Holds numbers and fixed text only: a frame line with every number at its longest stays under
    // 192 characters.
    char line[192];
    for (std::size_t k = 0; k < layout.frames.size(); ++k) {
        const SheetRect& f = layout.frames[k];
        // The name is the entry index padded to four digits: 7 becomes 0007, and 12345 keeps all
        // five.
        std::snprintf(line, sizeof line,
                      "%s\n  {\"filename\": \"%04zu\", \"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, "
                      "\"sourceSize\": {\"w\": %d, \"h\": %d}}",
                      k ? "," : "", k, f.x, f.y, f.w, f.h, f.w, f.h);
        out += line;
    }
    // The three closing braces end size, meta and the whole object, so this piece must come last.
    std::snprintf(line, sizeof line, "\"size\": {\"w\": %d, \"h\": %d}}}\n", layout.width, layout.height);
    // The caller's strings can have any length and contain quotes, so they are quoted and appended
    // directly, not formatted into line.
    out += "\n],\n\"meta\": {\"app\": " + json::Quote(app) + ", \"version\": " + json::Quote(version) +
           ", \"image\": " + json::Quote(image) + ", \"format\": \"I8\", " + line;
    return out;
}
