// Reads Windows bitmap files (.bmp) from bytes in memory. Pure data handling:
// no graphics, no files. Every size is checked against the bytes at hand
// before anything is allocated, and nothing is read outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace bmp {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A decoded image.
//  - palette images (1, 4, 8 bits per pixel): one byte per pixel, every index
//    below colours.size(). `rows` holds all rows, `stride` bytes apart (a
//    multiple of 4), top row first unless `bottomUp`: the layout of an 8-bit
//    DIB. The rows lie in `indices` (top-down, filler zero), or, for an
//    uncompressed 8-bit file that holds all its rows, in the file's own bytes,
//    which spares a copy; they are then valid as long as those bytes are.
//  - true-colour images (16, 24, 32 bits): `rgb` holds one 0x00RRGGBB value
//    per pixel, top row first, rows `width` values long: a top-down 32-bit DIB.
//    Pixels with alpha (a header's alpha mask) are laid over white.
//    Decoded with TrueColourRows::FromFile, an uncompressed 24-bit or plain
//    32-bit file without alpha keeps its rows instead (`rgb` stays empty): `rows` holds them
//    in the file's bytes, `pixelBytes` (3 or 4) bytes per pixel (blue, green,
//    red, then one unused byte in 32-bit rows), `stride` apart, laid out as
//    `bottomUp` says: the layout of a 24- or 32-bit DIB.
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    bool trueColour = false;
    std::vector<Rgb> colours;  // the file's colour table, as many entries as it declares (any depth)
    std::size_t stride = 0;
    bool bottomUp = false;
    std::size_t pixelBytes = 1;
    std::span<const std::uint8_t> rows;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> rgb;

    // Palette images: row y, counted from the top.
    const std::uint8_t* Row(int y) const {
        return rows.data() + std::size_t(bottomUp ? height - 1 - y : y) * stride;
    }
};

// What a reader of the rows in the file (see RowsInFile) says when they end
// early, or hold an index past the colour table.
inline constexpr const char* kEndsInsidePixels = "the file ends inside the pixel data";
inline constexpr const char* kIndexBeyondTable = "a pixel index lies beyond the colour table";

// Any reason why the bytes are not a bitmap that can be read; what() says
// which, in words for the user ("compression 7 is not supported").
class BmpFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the rows of an uncompressed 8-, 24- or plain 32-bit file lie, for a
// reader that reads them itself, in pieces. `image` is what DecodeBmp(...,
// FromFile) answers, without `rows`; stored row s (in the file's order)
// starts at pixelOffset + s * image.stride and holds rowBytes bytes of pixels
// (the last row may lack its filler). 8-bit indices are not checked against
// the colour table here: see IndicesInTable.
struct RowsInFile {
    DecodedBitmap image;
    std::uint64_t pixelOffset = 0;
    std::size_t rowBytes = 0;
};

// From the file's first bytes and its length. Nothing for a file of another
// kind, or one whose header or colour table lie beyond head, or too short for
// its rows: DecodeBmp of the whole file then tells what it is.
std::optional<RowsInFile> FindRowsInFile(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// Whether every index in count 8-bit rows lies below colours (always so from 256 on).
bool IndicesInTable(const std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t count,
                    std::size_t colours);

// Where the decoder puts the pixels of an uncompressed 24- or 32-bit file.
enum class TrueColourRows {
    Expand,    // into `rgb`, 0x00RRGGBB per pixel
    FromFile,  // left in the file where their layout allows it (no copy, no second buffer)
};

// Decodes a whole file; the result may point into `file` (see `rows`). Throws BmpFormatError for anything malformed or
// unsupported, std::bad_alloc when memory runs out.
DecodedBitmap DecodeBmp(std::span<const std::uint8_t> file, TrueColourRows trueColour = TrueColourRows::Expand);
// The result may point into the bytes, so a temporary is refused.
DecodedBitmap DecodeBmp(std::vector<std::uint8_t>&& file, TrueColourRows trueColour = TrueColourRows::Expand) = delete;

}  // namespace bmp
