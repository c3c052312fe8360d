// Sprite sheets: every entry of a library on one indexed picture, with a
// frame list for game engines. Where the frames go (one row, rows of N, or
// packed into a near-square), the picture's indices, and the JSON frame list
// beside it:
//   {"frames": [{"filename": "0007", "frame": {"x", "y", "w", "h"},
//                "sourceSize": {"w", "h"}}, ...],          (entry order)
//    "meta": {"app", "version", "image", "format": "I8", "size": {"w", "h"}}}
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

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

class CZEBkitDoc;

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
