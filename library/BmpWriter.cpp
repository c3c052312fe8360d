#include "library/BmpWriter.h"

#include <cstring>
#include <stdexcept>

// The file written (all numbers little-endian):
//
// | Offset | Size  | Content                                              |
// |--------|-------|------------------------------------------------------|
// | 0      | 2     | "BM"                                                 |
// | 2      | 4     | file size                                            |
// | 6      | 4     | 0                                                    |
// | 10     | 4     | 1078, the offset of the pixels                       |
// | 14     | 40    | header: 40, width, height (positive: bottom-up),     |
// |        |       | 1 plane, 8 bits, no compression, pixel bytes,        |
// |        |       | 2835 pixels per metre twice, 0 colours (all 256), 0  |
// | 54     | 1024  | 256 colours: blue, green, red, 0                     |
// | 1078   | S × H | rows bottom-up, S = width rounded up to 4, filler 0  |

namespace bmp {
namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp8(int width, int height, std::span<const std::uint8_t> rows, std::size_t stride,
                                     std::span<const Rgb, 256> colours) {
    if (width < 1 || height < 1 || stride < std::size_t(width) ||
        rows.size() < stride * std::size_t(height - 1) + std::size_t(width))
        throw std::invalid_argument("EncodeBmp8: rows do not match the size");
    const std::size_t fileStride = (std::size_t(width) + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = fileStride * std::size_t(height);
    const std::size_t offset = 14 + 40 + 4 * 256;
    std::vector<std::uint8_t> file(offset + pixelBytes, 0);
    std::uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, std::uint32_t(file.size()));
    Put32(p + 10, std::uint32_t(offset));
    Put32(p + 14, 40);
    Put32(p + 18, std::uint32_t(width));
    Put32(p + 22, std::uint32_t(height));
    Put16(p + 26, 1);
    Put16(p + 28, 8);
    Put32(p + 34, std::uint32_t(pixelBytes));
    Put32(p + 38, 2835);
    Put32(p + 42, 2835);
    for (std::size_t k = 0; k < 256; ++k) {
        p[54 + 4 * k] = colours[k].blue;
        p[55 + 4 * k] = colours[k].green;
        p[56 + 4 * k] = colours[k].red;
    }
    for (std::size_t y = 0; y < std::size_t(height); ++y)
        std::memcpy(p + offset + (std::size_t(height) - 1 - y) * fileStride, rows.data() + y * stride,
                    std::size_t(width));
    return file;
}

}  // namespace bmp
