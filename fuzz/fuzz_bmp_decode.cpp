// The bitmap file decoder on raw bytes. What it answers is a well-formed
// image (sizes in range, rows inside their buffer, every index inside the
// colour table), and the memory it takes is bounded by the file's size.
#include <cstdint>
#include <new>
#include <span>

#include "fuzz/BmpBounds.h"
#include "fuzz/FuzzSupport.h"
#include "library/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::AllocationMeter::Start();
    try {
        const bmp::DecodedBitmap image = bmp::DecodeBmp(std::span(data, size));
        const std::size_t peak = fuzz::AllocationMeter::Stop();
        FUZZ_CHECK(peak <= fuzz::BmpDecodeBound(data, size));

        FUZZ_CHECK(image.width >= 1 && image.width <= 65535 && image.height >= 1 && image.height <= 65535);
        const std::size_t w = std::size_t(image.width), h = std::size_t(image.height);
        if (image.trueColour) {
            FUZZ_CHECK(image.rgb.size() == w * h);
            for (std::uint32_t pixel : image.rgb) FUZZ_CHECK(pixel <= 0xFFFFFF);
            return 0;
        }
        // The table may be longer than the pixels can index, never longer than the file.
        FUZZ_CHECK(!image.colours.empty() && 3 * image.colours.size() <= size);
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
