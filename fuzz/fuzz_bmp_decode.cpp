// The bitmap file decoder on raw bytes. What it answers is a well-formed
// image (sizes in range, rows inside their buffer, every index inside the
// colour table), and the memory it takes is bounded by the file's size.
#include <cstdint>
#include <new>
#include <span>

#include "fuzz/FuzzSupport.h"
#include "library/BmpReader.h"

namespace {

// Uncompressed pixels grow at most eightfold (1 bit to a byte) or twofold
// (16-bit colour to 32); run-length data may spell up to 512 pixels a byte,
// and small images are always allowed.
constexpr std::size_t kPlainBytesPerFileByte = 16;
constexpr std::size_t kRleBytesPerFileByte = 4 * 512;
constexpr std::size_t kFixedBytes = 4 * 65536 + 64 * 1024;

bool Compressed(const std::uint8_t* data, std::size_t size) {
    if (size < 34) return false;
    const std::uint32_t headerSize = data[14] | (data[15] << 8) | (data[16] << 16) | (std::uint32_t(data[17]) << 24);
    return headerSize >= 40 && (data[30] == 1 || data[30] == 2) && !data[31] && !data[32] && !data[33];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AllocationMeter::Start();
    try {
        const bmp::DecodedBitmap image = bmp::DecodeBmp(std::span(data, size));
        const std::size_t peak = fuzz::AllocationMeter::Stop();
        const std::size_t perByte = Compressed(data, size) ? kRleBytesPerFileByte : kPlainBytesPerFileByte;
        FUZZ_CHECK(peak <= perByte * size + kFixedBytes);

        FUZZ_CHECK(image.width >= 1 && image.width <= 65535 && image.height >= 1 && image.height <= 65535);
        const std::size_t w = std::size_t(image.width), h = std::size_t(image.height);
        if (image.trueColour) {
            FUZZ_CHECK(image.rgb.size() == w * h);
            for (std::uint32_t pixel : image.rgb) FUZZ_CHECK(pixel <= 0xFFFFFF);
            return 0;
        }
        FUZZ_CHECK(!image.colours.empty() && image.colours.size() <= 256);
        FUZZ_CHECK(image.stride % 4 == 0 && image.stride >= w && image.stride <= w + 3);
        FUZZ_CHECK(image.rows.size() >= image.stride * h);
        // The rows lie in the file or in the image's own buffer, nowhere else.
        const auto* first = image.rows.data();
        const bool inFile = first >= data && first + image.rows.size() <= data + size;
        const bool inOwn = first >= image.indices.data() && first + image.rows.size() <= image.indices.data() + image.indices.size();
        FUZZ_CHECK(inFile || inOwn);
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* row = image.Row(int(y));
            for (std::size_t x = 0; x < w; ++x) FUZZ_CHECK(row[x] < image.colours.size());
        }
    } catch (const bmp::BmpFormatError&) {
        fuzz::AllocationMeter::Stop();
    }
    return 0;
}
