// Reads Windows bitmap files (.bmp) from bytes in memory. Pure data handling:
// no graphics, no files. Every size is checked against the bytes at hand
// before anything is allocated, and nothing is read outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace bmp {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A decoded image, always top-down.
//  - palette images (1, 4, 8 bits per pixel): `indices` holds one byte per
//    pixel, rows `stride` bytes long (the width rounded up to 4, the filler
//    zero), every index below colours.size();
//  - true-colour images (16, 24, 32 bits): `rgb` holds one 0x00RRGGBB value
//    per pixel, rows `width` values long.
// Both layouts are exactly what a top-down DIB of 8 or 32 bits expects.
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    bool trueColour = false;
    std::vector<Rgb> colours;  // the file's colour table, as many entries as it declares
    std::size_t stride = 0;    // bytes per row of `indices`
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> rgb;
};

// Any reason why the bytes are not a bitmap that can be read.
class BmpFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a whole file. Throws BmpFormatError for anything malformed or
// unsupported, std::bad_alloc when memory runs out.
DecodedBitmap DecodeBmp(std::span<const std::uint8_t> file);

}  // namespace bmp
