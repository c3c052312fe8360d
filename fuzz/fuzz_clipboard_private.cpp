// The private clipboard form's decoder on raw bytes. What it accepts is one
// well-formed device bitmap that encodes back to exactly the same bytes, and
// the memory it takes is bounded by the input's size.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/desktop/BitmapTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    fuzz::AllocationMeter::Start();
    const auto decoded = transfer::Decode(input);
    const std::size_t peak = fuzz::AllocationMeter::Stop();
    FUZZ_CHECK(peak <= size);
    if (!decoded) {
        FUZZ_CHECK(!transfer::DecodeBitmap(input));
        return 0;
    }
    FUZZ_CHECK(decoded->width >= 1 && decoded->width <= 65535 && decoded->height >= 1 && decoded->height <= 65535);
    FUZZ_CHECK(decoded->widthBytes == transfer::DeviceRowBytes(decoded->width, decoded->bitsPixel));
    FUZZ_CHECK(decoded->bits.size() == std::size_t(decoded->widthBytes) * std::size_t(decoded->height));
    const std::vector<std::uint8_t> again = transfer::Encode(*decoded);
    FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));

    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    std::optional<transfer::Colours> colours;
    gdi::HBITMAP bitmap = transfer::DecodeBitmap(input, &colours);
    FUZZ_CHECK(bitmap);
    FUZZ_CHECK(colours.has_value() == decoded->colours.has_value());
    FUZZ_CHECK(transfer::EncodeBitmap(bitmap, colours ? &*colours : nullptr) == again);
    gdi::DeleteObject(bitmap);
    FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap) == live);
    return 0;
}
