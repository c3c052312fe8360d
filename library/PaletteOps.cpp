/*
 * Works out palette changes without touching pixels: each operation returns a full table of 256
 * colours plus a map from old pixel value to new. Sort and Compact choose an order of the old
 * slots and pass it to Reordered, while Swap, KeepIndices and Remap start from the identity map.
 * CountEntry gathers the usage that ordering by use and compacting depend on, so every entry must
 * be counted before them. ApplyMap then carries a map out on pixel bytes; no state is kept between
 * calls.
 */
#include "library/PaletteOps.h"

#include <algorithm>
#include <numeric>

#include "platform/graphics/Gdi.h"

namespace paletteops {
namespace {

// The change that puts old slot order[i] at slot i, its pixels with it.
Change Reordered(const Colours& colours, const std::array<std::size_t, kSlots>& order) {
    // The map starts unset, so order must name every old slot exactly once. With order[0] = 5,
    // slot 0 takes old colour 5 and map[5] becomes 0.
    Change change;
    for (std::size_t i = 0; i < kSlots; ++i) {
        change.colours[i] = colours[order[i]];
        change.map[order[i]] = std::uint8_t(i);
    }
    return change;
}

std::array<std::size_t, kSlots> Slots() {
    std::array<std::size_t, kSlots> slots;
    std::iota(slots.begin(), slots.end(), std::size_t(0));
    return slots;
}

// The hue in sixths of the circle, [0, 6); -1 for a grey. Equal hues give
// equal values: each is one correctly rounded division plus a small integer.
double Hue(const bmp::Rgb& c) {
    const int r = c.red, g = c.green, b = c.blue;
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high == low) return -1;
    const double d = high - low;
    if (high == r) {
        // Negative when blue exceeds green: magenta (255, 0, 255) gives -1 and wraps to 5, while
        // (255, 128, 0) gives about 0.5.
        const double h = (g - b) / d;
        return h < 0 ? h + 6 : h;
    }
    if (high == g) return 2 + (b - r) / d;
    return 4 + (r - g) / d;
}

// 1000 times 0.299 R + 0.587 G + 0.114 B, exact.
int Lightness(const bmp::Rgb& c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

Colours Padded(std::span<const bmp::Rgb> newColours) {
    // Cleared first, so a short list leaves the slots after it zeroed; colours past the 256th are
    // dropped.
    Colours colours{};
    std::copy_n(newColours.begin(), std::min(newColours.size(), kSlots), colours.begin());
    return colours;
}

}  // namespace

IndexMap Identity() {
    IndexMap map;
    for (std::size_t k = 0; k < kSlots; ++k) map[k] = std::uint8_t(k);
    return map;
}

bool IsIdentity(const IndexMap& map) { return map == Identity(); }

bool IsPermutation(const IndexMap& map) {
    std::array<bool, kSlots> seen{};
    // 256 values without a repeat must reach every slot, so finding no duplicate is enough.
    for (std::uint8_t to : map) {
        if (seen[to]) return false;
        seen[to] = true;
    }
    return true;
}

IndexMap Inverse(const IndexMap& map) {
    IndexMap inverse{};
    // map[3] = 7 gives inverse[7] = 3. A map that merges slots would leave unreached slots at 0,
    // hence the need for a permutation.
    for (std::size_t k = 0; k < kSlots; ++k) inverse[map[k]] = std::uint8_t(k);
    return inverse;
}

void CountEntry(const std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t height, Usage& usage) {
    // Four tables side by side, so neighbouring equal pixels do not wait on one counter.
    std::array<std::array<std::uint64_t, kSlots>, 4> counts{};
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows + y * stride;
        std::size_t x = 0;
        for (; x + 4 <= width; x += 4) {
            ++counts[0][row[x]];
            ++counts[1][row[x + 1]];
            ++counts[2][row[x + 2]];
            ++counts[3][row[x + 3]];
        }
        // The pixels left over from the groups of four: at width 10, x = 8 and 9.
        for (; x < width; ++x) ++counts[0][row[x]];
    }
    for (std::size_t k = 0; k < kSlots; ++k) {
        const std::uint64_t n = counts[0][k] + counts[1][k] + counts[2][k] + counts[3][k];
        usage.pixels[k] += n;
        // Rises at most once per call, so a call must cover one whole entry.
        if (n) ++usage.entries[k];
    }
}

Change Swap(const Colours& colours, std::size_t a, std::size_t b, bool movePixels) {
    Change change{colours, Identity()};
    std::swap(change.colours[a], change.colours[b]);
    // Pixels of value a become b and the reverse, following their colours. When a equals b, both
    // swaps do nothing.
    if (movePixels) std::swap(change.map[a], change.map[b]);
    return change;
}

Change Sort(const Colours& colours, const Usage& usage, SortKey key) {
    auto order = Slots();
    switch (key) {
    case SortKey::Hue:
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return Hue(colours[a]) < Hue(colours[b]); });
        break;
    case SortKey::Lightness:
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return Lightness(colours[a]) < Lightness(colours[b]); });
        break;
    case SortKey::Usage:
        // Unused slots have a count of 0 and so end up last, in their old order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return usage.pixels[a] > usage.pixels[b]; });
        break;
    }
    return Reordered(colours, order);
}

Change Compact(const Colours& colours, const Usage& usage) {
    // Each used slot's first used slot of the same colour.
    std::array<std::size_t, kSlots> first = Slots();
    for (std::size_t k = 0; k < kSlots; ++k) {
        if (!usage.pixels[k]) continue;
        // Only a used slot that stands for itself can be a target, so chains never form: if 2, 5
        // and 9 share a colour and 5 is unused, first[9] is 2.
        for (std::size_t j = 0; j < k; ++j) {
            if (usage.pixels[j] && first[j] == j && colours[j] == colours[k]) {
                first[k] = j;
                break;
            }
        }
    }
    std::array<std::size_t, kSlots> order;
    std::size_t n = 0;
    for (std::size_t k = 0; k < kSlots; ++k)
        if (usage.pixels[k] && first[k] == k) order[n++] = k;
    // Unused and merged slots still get a place, which keeps order the permutation that Reordered
    // needs.
    for (std::size_t k = 0; k < kSlots; ++k)
        if (!usage.pixels[k] || first[k] != k) order[n++] = k;
    Change change = Reordered(colours, order);
    // Updating in place works because first[k] is never above k and stands for itself, so its map
    // value is already final. Merged slots make the result no permutation, so Inverse cannot undo
    // it.
    for (std::size_t k = 0; k < kSlots; ++k) change.map[k] = change.map[first[k]];
    return change;
}

Change KeepIndices(std::span<const bmp::Rgb> newColours) { return {Padded(newColours), Identity()}; }

Change Remap(const Colours& colours, std::span<const bmp::Rgb> newColours) {
    Change change{Padded(newColours), Identity()};
    const int count = int(std::min(newColours.size(), kSlots));
    gdi::PALETTEENTRY entries[kSlots];
    for (int k = 0; k < count; ++k)
        entries[k] = {newColours[std::size_t(k)].red, newColours[std::size_t(k)].green,
                      newColours[std::size_t(k)].blue, 0};
    for (std::size_t k = 0; k < kSlots; ++k) {
        const bmp::Rgb& c = colours[k];
        // The last argument offers the slot's own index while the new palette has one: with 16 new
        // colours, slot 20 passes -1.
        change.map[k] = std::uint8_t(
            gdi::NearestColour(entries, count, gdi::RGB(c.red, c.green, c.blue), int(k) < count ? int(k) : -1));
    }
    return change;
}

void ApplyMap(const IndexMap& map, std::uint8_t* pixels, std::size_t count) {
    // Works in place; a second run over the same pixels would map them again.
    for (std::size_t i = 0; i < count; ++i) pixels[i] = map[pixels[i]];
}

}  // namespace paletteops
