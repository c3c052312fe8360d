// How a stored palette component leaves the program for other programs.
//
// The library file keeps six bits per component, and the display shows a
// stored v as v << 2, so a stored 63 would reach a paint program as 252, an
// off-white. Files written for other programs (palette files, unpacked
// images, the clipboard's PNG, sheets, headers) use the whole 0-255 range
// instead: v becomes (v * 255 + 31) / 63, which is 0 for 0 and 255 for 63,
// and reads back (>> 2) to the same stored value for every v.
#pragma once

#include <cstdint>

// A display component (a stored six-bit value shifted left by two; the low
// two bits are ignored) expanded to the full range.
constexpr std::uint8_t FullRange(std::uint8_t displayComponent) {
    const unsigned v = displayComponent >> 2u;
    return std::uint8_t((v * 255u + 31u) / 63u);
}

// A 0x00RRGGBB colour as the display shows it, each component expanded.
constexpr std::uint32_t FullRangeRgb(std::uint32_t rgb) {
    return std::uint32_t(FullRange(std::uint8_t(rgb >> 16))) << 16 | std::uint32_t(FullRange(std::uint8_t(rgb >> 8))) << 8 |
           FullRange(std::uint8_t(rgb));
}
