// Reads PNG images through libpng. Pure data handling: no graphics, no
// files. The image's size is checked against the limits below, and against
// what the file's length can hold, before any pixel memory is taken. The
// bytes are read in small pieces as the rows need them, and reading stops
// soon after the last row: data that runs on past the image costs nothing.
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

// Where a decoder takes the file's bytes from, in order. Read puts up to
// count bytes at out and answers how many: fewer only at the end of the
// file or on an error, which the source keeps for its owner. Never throws
// (it runs beneath libpng).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(std::uint8_t* out, std::size_t count) noexcept = 0;
};

// What an image holds, known before its rows.
//  - indexed: one palette index per pixel, every one below the palette's
//    size; `palette` holds 3 bytes (red, green, blue) per colour, 1 to 256
//    colours, each laid over white by its transparency; `paletteAlpha` holds
//    that transparency, one byte per colour (255: opaque).
//  - otherwise 3 bytes per pixel (red, green, blue), 8 bits per channel,
//    grey spread to all three, transparency laid over white.
struct ImageInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> paletteAlpha;
};

// Takes an image's rows as they are decoded, top row first. Its calls may
// throw; the decoding then ends with that exception.
class RowReceiver {
public:
    virtual ~RowReceiver() = default;
    virtual void Start(const ImageInfo& info) = 0;
    // Rows [first, first + count), stride bytes apart, width pixels each.
    virtual void Rows(std::uint32_t first, std::uint32_t count, const std::uint8_t* rows, std::size_t stride) = 0;
};

// Any reason why the bytes are not a PNG image that can be read; what() says
// which, in words for the user ("PNG: IDAT: CRC error").
class PngFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes the image that source holds (fileSize bytes in all) into receiver,
// a band of rows at a time; only a band is held at once, except for an
// interlaced image, which is held whole. Throws PngFormatError for anything
// malformed or too large (also when source stops short: its owner may know
// why), std::bad_alloc when memory runs out, and what receiver throws.
void DecodePng(ByteSource& source, std::uint64_t fileSize, RowReceiver& receiver);

// A decoded image, top row first, no row filler: `indices` for an indexed
// image, else `rgb`, laid out as ImageInfo says.
struct DecodedPng : ImageInfo {
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> rgb;
};

// The whole image of a file in memory. Throws as above.
DecodedPng DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace png
