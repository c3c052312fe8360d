// The palette operations over the library's 256 colours, as pure data: each
// answers the new colours and an index map, the slot every old pixel value
// moves to. Rewriting the pixels through the map (one pass per entry) and
// showing the new colours changes nothing on screen for the operations that
// keep the look; a map that is the identity keeps the indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/BmpReader.h"

namespace paletteops {

constexpr std::size_t kSlots = 256;
using Colours = std::array<bmp::Rgb, kSlots>;
using IndexMap = std::array<std::uint8_t, kSlots>;

// How the library uses each index: pixels of that value, and entries holding one.
struct Usage {
    std::array<std::uint64_t, kSlots> pixels{};
    std::array<std::uint32_t, kSlots> entries{};
};

struct Change {
    Colours colours;  // the new colours
    IndexMap map;     // old pixel value -> new pixel value
};

IndexMap Identity();
bool IsIdentity(const IndexMap& map);
// A map that moves every slot to a different one (nothing merged).
bool IsPermutation(const IndexMap& map);
// Of a permutation.
IndexMap Inverse(const IndexMap& map);

// Adds the counts of one entry's pixels (rows of width bytes, stride apart).
void CountEntry(const std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t height, Usage& usage);

// Slots a and b exchange their colours; with the pixels (the look kept) or
// without (the picture changes where either index is used).
Change Swap(const Colours& colours, std::size_t a, std::size_t b, bool movePixels);

enum class SortKey {
    Hue,        // greys first, then red, yellow, green, cyan, blue, magenta
    Lightness,  // 0.299 R + 0.587 G + 0.114 B, darkest first
    Usage,      // most pixels first
};
// All 256 slots in the key's order; ties keep their old order.
Change Sort(const Colours& colours, const Usage& usage, SortKey key);

// Used slots holding the same colour merge into the first of them; then the
// used slots move to the front in their old order, the others after them.
Change Compact(const Colours& colours, const Usage& usage);

// A new palette of 1 to 256 colours. Keeping the indices, the colours change
// and the pixels stay; remapping, every pixel value moves to the nearest new
// colour to the one it shows (its own slot when that holds the same colour,
// else the smallest distance, ties to the lowest slot). Slots past the new
// colours become black and are never chosen.
Change KeepIndices(std::span<const bmp::Rgb> newColours);
Change Remap(const Colours& colours, std::span<const bmp::Rgb> newColours);

// Slot k of the map for every byte: out[i] = map[in[i]].
void ApplyMap(const IndexMap& map, std::uint8_t* pixels, std::size_t count);

}  // namespace paletteops
