// Byte matrix transposition: library files store pixels column by column,
// device bitmaps row by row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// dst[j * dstStride + i] = map[src[i * srcStride + j]] for i < rows, j < cols;
// a null map copies the bytes as they are.
void TransposeBytes(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
                    std::size_t rows, std::size_t cols, const std::uint8_t* map = nullptr);
// Transposes an n x n matrix where it is.
void TransposeSquareInPlace(std::uint8_t* pixels, std::size_t n);

}  // namespace gdi
