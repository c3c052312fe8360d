// Bitmaps of every depth with known pixels, read back as snapshots, and the
// halftone colours a palette display shows them in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/BitmapTransfer.h"
#include "platform/graphics/Gdi.h"

namespace zebtest {

// Pixel rows of a w x h bitmap of the given depth, every byte of the rows a
// function of its place (the padding bytes of 8 and 32 bits stay 0, as the
// display keeps them).
inline std::vector<std::uint8_t> PatternBits(int w, int h, int depth, int seed = 0) {
    const gdi::LONG stride = transfer::DeviceRowBytes(w, depth);
    std::vector<std::uint8_t> bits(std::size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bits.data() + std::size_t(y) * stride;
        switch (depth) {
            case 1:
                for (int x = 0; x < w; ++x)
                    if ((x * 3 + y * 5 + seed) % 7 < 3) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                break;
            case 8:
                for (int x = 0; x < w; ++x) row[x] = std::uint8_t(x * 7 + y * 13 + seed);
                break;
            default:
                for (int x = 0; x < w; ++x) {
                    row[4 * x] = std::uint8_t(x * 31 + seed);
                    row[4 * x + 1] = std::uint8_t(y * 17);
                    row[4 * x + 2] = std::uint8_t(x * y + 5);
                }
        }
    }
    return bits;
}

inline gdi::HBITMAP MakeBitmap(int w, int h, int depth, int seed = 0) {
    std::vector<std::uint8_t> bits = PatternBits(w, h, depth, seed);
    return gdi::CreateBitmap(w, h, 1, gdi::UINT(depth), bits.data());
}

// The private form of such a bitmap.
inline std::vector<std::uint8_t> FormOf(int w, int h, int depth, int seed = 0) {
    gdi::HBITMAP b = MakeBitmap(w, h, depth, seed);
    std::vector<std::uint8_t> form = transfer::EncodeBitmap(b);
    gdi::DeleteObject(b);
    return form;
}

// Everything a bitmap is: its description and its rows.
struct Snapshot {
    int width = 0, height = 0, planes = 0, depth = 0;
    std::vector<std::uint8_t> bits;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline Snapshot Take(gdi::HBITMAP bitmap) {
    Snapshot s;
    gdi::BITMAP bm{};
    if (gdi::GetObject(bitmap, sizeof(bm), &bm) != int(sizeof(bm))) return s;
    s.width = bm.bmWidth;
    s.height = bm.bmHeight;
    s.planes = bm.bmPlanes;
    s.depth = bm.bmBitsPixel;
    // The rows as the platform hands them out.
    s.bits.resize(std::size_t(bm.bmWidthBytes) * bm.bmHeight);
    gdi::GetBitmapBits(bitmap, gdi::LONG(s.bits.size()), s.bits.data());
    return s;
}

inline Snapshot Expected(int w, int h, int depth, int seed = 0) {
    return Snapshot{w, h, 1, depth, PatternBits(w, h, depth, seed)};
}

// The colour (0x00RRGGBB) of pixel (x, y) of a 1- or 32-bit snapshot.
inline std::uint32_t ColourAt(const Snapshot& s, int x, int y) {
    const gdi::LONG stride = transfer::DeviceRowBytes(s.width, s.depth);
    const std::uint8_t* row = s.bits.data() + std::size_t(y) * stride;
    if (s.depth == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFu : 0u;
    const std::uint8_t* p = row + 4 * x;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

// The halftone colours the display starts with (0x00RRGGBB by slot).
inline std::vector<std::uint32_t> HalftoneColours() {
    gdi::HPALETTE halftone = gdi::CreateHalftonePalette(gdi::HDC());
    gdi::PALETTEENTRY entries[256];
    gdi::GetPaletteEntries(halftone, 0, 256, entries);
    gdi::DeleteObject(halftone);
    std::vector<std::uint32_t> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = std::uint32_t(entries[i].peRed) << 16 | std::uint32_t(entries[i].peGreen) << 8 | entries[i].peBlue;
    return colours;
}

// The halftone palette as a first paste or import gives it to a library:
// six bits a component, as the library file keeps them.
inline std::vector<std::uint32_t> StoredHalftoneColours() {
    std::vector<std::uint32_t> colours = HalftoneColours();
    for (std::uint32_t& c : colours) c &= 0xFCFCFC;
    return colours;
}

// The slot of the table nearest to a true colour (ties to the lowest slot).
inline int NearestSlot(const std::vector<std::uint32_t>& table, std::uint32_t rgb) {
    std::vector<gdi::PALETTEENTRY> entries(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        entries[i] = {gdi::BYTE(table[i] >> 16), gdi::BYTE(table[i] >> 8), gdi::BYTE(table[i]), 0};
    return gdi::NearestColour(entries.data(), int(entries.size()),
                              gdi::RGB(gdi::BYTE(rgb >> 16), gdi::BYTE(rgb >> 8), gdi::BYTE(rgb)), -1);
}

// The halftone colour a palette display shows a true colour in (the nearest,
// ties to the lowest slot): what copies of pasted images carry.
inline std::uint32_t NearestHalftone(std::uint32_t rgb) {
    const std::vector<std::uint32_t> halftone = HalftoneColours();
    return halftone[std::size_t(NearestSlot(halftone, rgb))];
}

// A 32-bit snapshot with every pixel in the halftone colour it is shown in.
inline Snapshot ShownInHalftone(Snapshot s) {
    if (s.depth != 32) return s;
    const gdi::LONG stride = transfer::DeviceRowBytes(s.width, s.depth);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t c = NearestHalftone(ColourAt(s, x, y));
            std::uint8_t* p = s.bits.data() + std::size_t(y) * stride + 4 * x;
            p[0] = std::uint8_t(c);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c >> 16);
            p[3] = 0;
        }
    return s;
}

}  // namespace zebtest
