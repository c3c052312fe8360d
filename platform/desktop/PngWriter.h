// Writes PNG images: true colour with or without alpha, or indexed with a palette,
// compressed by libpng. The same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace png {

// Images whose filtered pixel data would exceed this are refused.
constexpr std::uint64_t kMaxRawBytes = 256u * 1024 * 1024;

// rgba: width * height pixels, 4 bytes each (red, green, blue, alpha), top row
// first. Empty result when a size is 0 or the buffer does not match.
std::vector<std::uint8_t> EncodeRgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// rgb: width * height pixels, 3 bytes each (red, green, blue), top row first.
std::vector<std::uint8_t> EncodeRgb(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb);

// How hard zlib works: Small is its default level; Fast is libpng's fast
// setting (a lower level, rows unfiltered), about twice as fast and larger,
// for writing many files at once.
enum class Compression { Small, Fast };

// indices: width * height bytes, top row first; paletteRgb: 3 bytes per colour,
// 1 to 256 colours. Empty result on a size mismatch or an index outside the palette.
// A transparent index (0 to 255, below the palette's size) is fully
// transparent in the file (tRNS); every other colour stays opaque.
std::vector<std::uint8_t> EncodeIndexed(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> indices,
                                        std::span<const std::uint8_t> paletteRgb, int transparentIndex = -1,
                                        Compression compression = Compression::Small);

// The checksums of the format (zlib's), for code that builds chunks by hand.
std::uint32_t Crc32(std::span<const std::uint8_t> data);
std::uint32_t Adler32(std::span<const std::uint8_t> data);

}  // namespace png
