// The private clipboard forms, for exchange between editor windows of
// different processes: one device bitmap exactly as it is (size, planes,
// bits per pixel, pixel values), an 8-bit one with the colours its pixel
// values mean, so that the pasting editor can tell whether they mean the
// same there; and a list of several library entries (8-bit bitmaps) with
// the one table of colours they share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Gdi.h"

namespace transfer {

inline constexpr const char* kMimeType = "application/x-zebkit-bitmap";
// The list form, offered beside the single form of the first entry, which
// editors that know only that one still paste.
inline constexpr const char* kEntriesMimeType = "application/x-zebkit-entries";
inline constexpr std::size_t kMaxListEntries = 65535;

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

// One entry of a list: its size and its rows, DeviceRowBytes(width, 8)
// apart, top row first. Decoded, the rows still lie in the list's bytes.
struct EntryRows {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rows;
};

struct EntryList {
    Colours colours{};
    std::vector<EntryRows> entries;
};

// The list form; empty when there are no entries or more than
// kMaxListEntries, or one is no 8-bit device bitmap's shape and rows.
std::vector<std::uint8_t> EncodeEntries(const EntryList& list);
// Nullopt unless the bytes are exactly one well-formed list; `reason` then
// says what is wrong, as a sentence. Allocates nothing but the entries'
// descriptions, and those only once the whole list has been checked.
std::optional<EntryList> DecodeEntries(std::span<const std::uint8_t> data, std::string& reason);

// The same through device bitmaps: the list form of live 8-bit bitmaps
// (empty when one is not); and new bitmaps (the caller's) from the form,
// with its colours, or none and the reason.
std::vector<std::uint8_t> EncodeEntryBitmaps(std::span<const gdi::HBITMAP> bitmaps, const Colours& colours);
std::vector<gdi::HBITMAP> DecodeEntryBitmaps(std::span<const std::uint8_t> data, Colours& colours, std::string& reason);

}  // namespace transfer
