// The private clipboard form: one device bitmap exactly as it is (size,
// planes, bits per pixel, pixel values), for exchange between editor windows
// of different processes; an 8-bit one with the colours its pixel values
// mean, so that the pasting editor can tell whether they mean the same there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/Gdi.h"

namespace transfer {

inline constexpr const char* kMimeType = "application/x-zebkit-bitmap";

// 256 colours, 0x00RRGGBB, by pixel value.
using Colours = std::array<std::uint32_t, 256>;

// A decoded bitmap: rows top row first, widthBytes apart (the device
// bitmap's own row length for its width and depth).
struct TransferBitmap {
    int width = 0;
    int height = 0;
    int planes = 1;
    int bitsPixel = 8;
    gdi::LONG widthBytes = 0;
    std::vector<std::uint8_t> bits;
    std::optional<Colours> colours;  // 8 bits per pixel only
};

// The row length a device bitmap of this width and depth uses; 0 for a depth it has not.
gdi::LONG DeviceRowBytes(int width, int bitsPixel);

// The form of a bitmap's description and rows; empty when they do not make a device bitmap.
std::vector<std::uint8_t> Encode(const TransferBitmap& bitmap);
// Nullopt unless the bytes are exactly one well-formed bitmap.
std::optional<TransferBitmap> Decode(std::span<const std::uint8_t> data);

// The same through device bitmaps: the form of a live bitmap (empty for a
// dead handle), with the colours when given and the bitmap has 8 bits per
// pixel; and a new bitmap (the caller's) from the form, or null, with the
// colours that came with it.
std::vector<std::uint8_t> EncodeBitmap(gdi::HBITMAP bitmap, const Colours* colours = nullptr);
gdi::HBITMAP DecodeBitmap(std::span<const std::uint8_t> data, std::optional<Colours>* colours = nullptr);

}  // namespace transfer
