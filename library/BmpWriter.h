// Writes 8-bit Windows bitmap files: the plain form every reader knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "library/BmpReader.h"

namespace bmp {

// A file with a 40-byte header, a 256-entry colour table and rows bottom-up.
// `rows` holds `height` rows of `width` indices, top row first, each
// `stride` bytes apart.
std::vector<std::uint8_t> EncodeBmp8(int width, int height, std::span<const std::uint8_t> rows, std::size_t stride,
                                     std::span<const Rgb, 256> colours);

}  // namespace bmp
