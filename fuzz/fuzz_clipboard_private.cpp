// The private clipboard forms' decoders on raw bytes. What the single form's
// accepts is one well-formed device bitmap, what the list's accepts is one
// well-formed list of 8-bit entries; each encodes back to exactly the same
// bytes, no input is both, and the memory they take is bounded by the input.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/desktop/BitmapTransfer.h"

namespace {

void CheckSingle(std::span<const std::uint8_t> input) {
    fuzz::AllocationMeter::Start();
    const auto decoded = transfer::Decode(input);
    const std::size_t peak = fuzz::AllocationMeter::Stop();
    FUZZ_CHECK(peak <= input.size());
    if (!decoded) {
        FUZZ_CHECK(!transfer::DecodeBitmap(input));
        return;
    }
    FUZZ_CHECK(decoded->width >= 1 && decoded->width <= 65535 && decoded->height >= 1 && decoded->height <= 65535);
    FUZZ_CHECK(decoded->widthBytes == transfer::DeviceRowBytes(decoded->width, decoded->bitsPixel));
    FUZZ_CHECK(decoded->bits.size() == std::size_t(decoded->widthBytes) * std::size_t(decoded->height));
    const std::vector<std::uint8_t> again = transfer::Encode(*decoded);
    FUZZ_CHECK(std::ranges::equal(again, input));

    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    std::optional<transfer::Colours> colours;
    gdi::HBITMAP bitmap = transfer::DecodeBitmap(input, &colours);
    FUZZ_CHECK(bitmap);
    FUZZ_CHECK(colours.has_value() == decoded->colours.has_value());
    FUZZ_CHECK(transfer::EncodeBitmap(bitmap, colours ? &*colours : nullptr) == again);
    gdi::DeleteObject(bitmap);
    FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap) == live);
}

void CheckList(std::span<const std::uint8_t> input) {
    std::string reason;
    fuzz::AllocationMeter::Start();
    const auto list = transfer::DecodeEntries(input, reason);
    const std::size_t peak = fuzz::AllocationMeter::Stop();
    const std::size_t live = gdi::LiveObjectCount(gdi::ObjectKind::Bitmap);
    transfer::Colours colours{};
    std::string bitmapsReason;
    const std::vector<gdi::HBITMAP> bitmaps = transfer::DecodeEntryBitmaps(input, colours, bitmapsReason);
    if (!list) {
        FUZZ_CHECK(peak <= 256);  // the reason's text: nothing is kept before the whole list is checked
        FUZZ_CHECK(!reason.empty() && bitmapsReason == reason);
        FUZZ_CHECK(bitmaps.empty());
        return;
    }
    FUZZ_CHECK(reason.empty() && !transfer::Decode(input));
    FUZZ_CHECK(peak <= list->entries.size() * sizeof(transfer::EntryRows));
    FUZZ_CHECK(!list->entries.empty() && list->entries.size() <= transfer::kMaxListEntries);
    for (const transfer::EntryRows& e : list->entries)
        FUZZ_CHECK(e.rows.size() == std::size_t(transfer::DeviceRowBytes(e.width, 8)) * std::size_t(e.height));
    FUZZ_CHECK(std::ranges::equal(transfer::EncodeEntries(*list), input));

    FUZZ_CHECK(bitmaps.size() == list->entries.size() && colours == list->colours);
    FUZZ_CHECK(std::ranges::equal(transfer::EncodeEntryBitmaps(bitmaps, colours), input));
    for (gdi::HBITMAP b : bitmaps) gdi::DeleteObject(b);
    FUZZ_CHECK(gdi::LiveObjectCount(gdi::ObjectKind::Bitmap) == live);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    CheckSingle(input);
    CheckList(input);
    return 0;
}
