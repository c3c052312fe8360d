// The private clipboard forms' decoders on raw bytes. What the single form's
// accepts is one well-formed device bitmap, what the list's accepts is one
// well-formed list of 8-bit entries; each encodes back to exactly the same
// bytes, no input is both, and the memory they take is bounded by the input.
// Through a device bitmap they come back with the same pixels; only the
// filler that pads a row to its even length may differ (a bitmap hands it out as 0).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/desktop/BitmapTransfer.h"

namespace {

// Whether two rows agree in their first `bits` bits, the leftmost pixel in the top bit.
bool SamePixels(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t bits) {
    const std::size_t whole = bits / 8, rest = bits % 8;
    if (!std::equal(a.begin(), a.begin() + std::ptrdiff_t(whole), b.begin())) return false;
    const std::uint8_t mask = std::uint8_t(0xFF00u >> rest);
    return rest == 0 || (a[whole] & mask) == (b[whole] & mask);
}

bool SameRows(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t rowBytes,
              std::size_t height, std::size_t bits) {
    if (a.size() != rowBytes * height || b.size() != a.size()) return false;
    for (std::size_t y = 0; y < height; ++y)
        if (!SamePixels(a.subspan(y * rowBytes, rowBytes), b.subspan(y * rowBytes, rowBytes), bits)) return false;
    return true;
}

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
    const auto through = transfer::Decode(transfer::EncodeBitmap(bitmap, colours ? &*colours : nullptr));
    FUZZ_CHECK(through && through->width == decoded->width && through->height == decoded->height &&
               through->bitsPixel == decoded->bitsPixel && through->colours == decoded->colours);
    FUZZ_CHECK(SameRows(through->bits, decoded->bits, std::size_t(decoded->widthBytes), std::size_t(decoded->height),
                        std::size_t(decoded->width) * std::size_t(decoded->bitsPixel)));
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
    const std::vector<std::uint8_t> again = transfer::EncodeEntryBitmaps(bitmaps, colours);
    std::string againReason;
    const auto through = transfer::DecodeEntries(again, againReason);
    FUZZ_CHECK(through && through->colours == list->colours && through->entries.size() == list->entries.size());
    for (std::size_t k = 0; k < list->entries.size(); ++k) {
        const transfer::EntryRows &e = list->entries[k], &t = through->entries[k];
        FUZZ_CHECK(t.width == e.width && t.height == e.height);
        FUZZ_CHECK(SameRows(t.rows, e.rows, std::size_t(transfer::DeviceRowBytes(e.width, 8)), std::size_t(e.height),
                            std::size_t(e.width) * 8));
    }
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
