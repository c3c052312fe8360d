// Sprite sheets: every entry of a library on one indexed picture, with a
// frame list for game engines, and pictures cut into entries again (by a
// grid of cells or by the frames of a list). Where the frames go (one row,
// rows of N, or packed into a near-square), the picture's indices, and the
// JSON frame list beside it:
//   {"frames": [{"filename": "0007", "frame": {"x", "y", "w", "h"},
//                "sourceSize": {"w", "h"}}, ...],          (entry order)
//    "meta": {"app", "version", "image", "format": "I8", "size": {"w", "h"}}}
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/BmpReader.h"
#include "library/Dithering.h"
#include "library/EntryFile.h"
#include "library/ZEBkitDoc.h"

enum class SheetArrangement { Row, Columns, Packed };

struct SheetOptions {
    SheetArrangement arrangement = SheetArrangement::Row;
    int columns = 1;       // with Columns: entries per row, 1 or more
    int padding = 0;       // at least this many pixels between frames and around them
    int transparent = -1;  // the index that fills the padding and is transparent; -1: fill with 0, none transparent
};

// The most padding a sheet takes.
constexpr int kMaxSheetPadding = 4096;

struct SheetRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const SheetRect&, const SheetRect&) = default;
};

struct SheetLayout {
    int width = 0, height = 0;
    std::vector<SheetRect> frames;  // in entry order
};

// Why no sheet is made: no entries, or a picture too large to write.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest picture made: its filtered PNG rows ((width + 1) x height bytes)
// must stay within what the PNG writer takes.
constexpr std::uint64_t kMaxSheetBytes = std::uint64_t(256) << 20;

// Where each frame of sizes (w, h each) goes. Throws SheetError.
SheetLayout LayOutSheet(std::span<const SheetRect> sizes, const SheetOptions& options);

// The sizes of the library's entries, in order (x and y 0).
std::vector<SheetRect> EntrySizes(CZEBkitDoc& doc);

// The sheet's indices, width x height bytes, top row first: each entry's
// indices unchanged at its frame, fill everywhere else. Throws EntryFileError
// for an entry that is not an 8-bit bitmap, std::bad_alloc.
std::vector<std::uint8_t> ComposeSheet(CZEBkitDoc& doc, const SheetLayout& layout, std::uint8_t fill);

// The sheet as an indexed PNG file's bytes: its indices (filled with the
// transparent index, else 0), the whole library palette at full range, and
// the transparent index as tRNS. Empty when the PNG writer refuses the
// picture; throws what ComposeSheet throws.
std::vector<std::uint8_t> SheetPicture(CZEBkitDoc& doc, const SheetLayout& layout, const SheetOptions& options);

// The JSON frame list of a sheet whose picture is named image (a file name).
std::string SheetJson(const SheetLayout& layout, const std::string& image, const std::string& app,
                      const std::string& version);

// Cutting a sheet into entries by a grid: cells of cellWidth x cellHeight
// from margin pixels in, left and top, spacing pixels apart.
struct SheetGrid {
    int cellWidth = 16, cellHeight = 16, spacing = 0, margin = 0;
    bool keepEmpty = false;  // cells of nothing but the background become entries too
};

struct SheetCell {
    SheetRect rect;
    bool empty = false;  // nothing but the background
};

// A picture read for cutting into a library, mapped onto that library's
// colours exactly as an import into it maps a picture (a library without
// palette gets the palette a first import of the picture gives it). The
// picture is read into a library of its own, so the target changes only
// when cells are added to it.
class SheetSlicer {
public:
    // FALSE, with nothing read, when the target has no palette and the
    // display works through none. Raises what an import raises.
    BOOL Read(CZEBkitDoc& target, const CString& path, Dither dither);

    // The picture's indices into the colours, top row first.
    const EntryIndices& Pixels() const { return m_pixels; }
    // The index that counts as background: a PNG's one fully transparent
    // colour, else 0.
    int Background() const { return m_background; }
    // The colours the indices stand for, as the display holds them.
    std::array<bmp::Rgb, 256> Colours();

    // Every cell of the grid that lies wholly on the picture, row by row,
    // left to right. Throws SheetError when not one does.
    std::vector<SheetCell> Cells(const SheetGrid& grid) const;
    // How many entries the cells give: the empty ones count only when kept.
    static int EntryCount(const std::vector<SheetCell>& cells, bool keepEmpty);

    // Appends the cells as entries of the target, the empty ones only when
    // kept; first gives it the colours when it has no palette. Tells no
    // views; the undo step is the caller's. Throws SheetError (nothing
    // added) when the library would hold more than it can.
    void AddCells(CZEBkitDoc& target, const std::vector<SheetCell>& cells, bool keepEmpty);
    // Gives the target the palette the picture was read with when it has
    // none yet, so that the indices mean the same colours in it.
    void GiveColours(CZEBkitDoc& target);
    // Appends the pixels of source inside rect as one entry of the target
    // (whose colours the indices must be).
    static void AddCell(CZEBkitDoc& target, const EntryIndices& source, const SheetRect& rect);

private:
    CZEBkitDoc m_library;
    EntryIndices m_pixels;
    int m_background = 0;
};
