// Reads PNG images from bytes in memory through libpng. Pure data handling:
// no graphics, no files. The image's size is checked against the limits
// below, and against what the bytes at hand can hold, before any pixel
// memory is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace png {

// The largest side, and the most pixels, of an image that is read: the same
// bounds as for other programs' images on the clipboard.
constexpr std::uint32_t kMaxReadSide = 65535;
constexpr std::uint64_t kMaxReadPixels = std::uint64_t(64) << 20;

bool HasPngSignature(std::span<const std::uint8_t> bytes);

// A decoded image, top row first, no row filler.
//  - indexed: `indices` holds one palette index per pixel, every one below
//    the palette's size; `palette` holds 3 bytes (red, green, blue) per
//    colour, 1 to 256 colours. Transparency of palette entries is ignored.
//  - otherwise: `rgb` holds 3 bytes per pixel, 8 bits per channel, grey
//    spread to all three, transparency laid over white.
struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> rgb;
};

// Any reason why the bytes are not a PNG image that can be read.
class PngFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws PngFormatError for anything malformed or too large, std::bad_alloc
// when memory runs out.
DecodedPng DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace png
