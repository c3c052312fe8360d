// The display's nearest-colour service: an exact nearest-colour search over
// a coarse grid of colour cells, and the caches that let every conversion of
// the same palette or colour table reuse it.
#pragma once

#include "platform/graphics/DisplayState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi::detail {

// The nearest colour of a set (smallest squared distance, ties to the
// earliest in the set) without a scan of the whole set: the RGB cube is cut
// into cells, and each cell keeps, in set order, the colours that can be the
// nearest to some colour inside it. A colour is left out of a cell when its
// nearest distance to the cell exceeds the smallest farthest distance of any
// colour, or when one other colour is nearer (or as near and earlier) at every
// corner of the cell, and so everywhere in it: the answer is exact.
//
// A cell's record is four bytes, so the whole table (128 KiB) stays in the
// cache: up to four candidates inline, as positions in the set in ascending
// order (the last repeated to fill), which a search compares without a
// branch; a cell of more candidates (rare) names a list elsewhere.
class NearestColourGrid {
public:
    // Two levels: coarse cells of 16 levels per axis are built from the whole
    // set, the cells searched (8 levels per axis) from their coarse cell's
    // candidates, which hold all of theirs.
    static constexpr int kCoarseShift = 4;
    static constexpr int kCoarseCells = 1 << (3 * (8 - kCoarseShift));
    static constexpr int kCellShift = 3;
    static constexpr int kCells = 1 << (3 * (8 - kCellShift));

    explicit NearestColourGrid(const ColourSet& set);
    // The slot of the nearest colour; builds the colour's cell on first use.
    int Nearest(DWORD rgb) {
        if (m_count == 0) return -1;
        if (m_cells[std::size_t(CellOf<kCellShift>(rgb))] == kUnbuilt) BuildOne(rgb);
        return NearestBuilt(rgb);
    }
    // Builds every cell, with up to `threads` threads; afterwards NearestBuilt
    // may be called from several threads at once.
    void BuildAll(unsigned threads);
    int NearestBuilt(DWORD rgb) const {
        const std::uint32_t record = m_cells[std::size_t(CellOf<kCellShift>(rgb))];
        const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        if ((record & 0xFFFF) == kListMark) return NearestInList(record >> 16, r, g, b);
        // Ties go to the earlier candidate, which the order of the bytes is.
        const Colour& c0 = m_colours[record & 0xFF];
        const Colour& c1 = m_colours[record >> 8 & 0xFF];
        const Colour& c2 = m_colours[record >> 16 & 0xFF];
        const Colour& c3 = m_colours[record >> 24];
        const int d0 = c0.Distance(r, g, b), d1 = c1.Distance(r, g, b);
        const int d2 = c2.Distance(r, g, b), d3 = c3.Distance(r, g, b);
        const int s01 = d1 < d0 ? c1.slot : c0.slot, d01 = d1 < d0 ? d1 : d0;
        const int s23 = d3 < d2 ? c3.slot : c2.slot, d23 = d3 < d2 ? d3 : d2;
        return d23 < d01 ? s23 : s01;
    }
    bool Empty() const { return m_count == 0; }
    // NearestBuilt of width pixels of pixelBytes bytes each (B, G, R first),
    // eight at a time where the processor can. Answers how many pixels it
    // mapped: all, or a tail that the caller maps one by one.
    int MapRowBuilt(const BYTE* in, std::size_t pixelBytes, BYTE* out, int width) const;

private:
    struct Colour {
        int r, g, b, slot;
        int Distance(int red, int green, int blue) const {
            return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
        }
    };
    // Cells of more than four candidates, built part by part.
    struct Lists {
        std::vector<std::uint32_t> starts;  // per list where its count and positions begin
        std::vector<std::uint8_t> bytes;
    };
    template <int Shift>
    static int CellOf(DWORD rgb) {
        constexpr int bits = 8 - Shift;
        constexpr DWORD mask = (1u << bits) - 1;
        return int((rgb >> (16 + Shift)) & mask) << (2 * bits) | int((rgb >> (8 + Shift)) & mask) << bits |
               int((rgb >> Shift) & mask);
    }
    // Calls keep(i) for the colours among from[0..n) that can be the nearest
    // somewhere in the cube of side 2^shift at lo, in the order of from.
    template <class Keep>
    void Select(const int lo[3], int shift, const std::uint8_t* from, int n, Keep keep) const;
    // The same for coarse cell coarse and the whole set, from AxisTerms.
    template <class Keep>
    void SelectCoarse(int coarse, Keep keep) const;
    void BuildCoarse(int coarse);
    void BuildOne(DWORD rgb);
    // A cell's record; a list goes to lists, numbered from its size on.
    std::uint32_t BuildCell(int cell, Lists& lists) const;
    int NearestInList(std::uint32_t list, int r, int g, int b) const;
    // Low half of a record that is no inline one (those ascend): the high
    // half numbers a list, 0 for a cell not built yet.
    static constexpr std::uint32_t kListMark = 0x00FF;
    static constexpr std::uint32_t kUnbuilt = kListMark;

    int m_count = 0;  // distinct colours, first occurrence of each kept
    std::array<Colour, 256> m_colours{};
    std::array<std::uint32_t, 256> m_packed{};  // the same as slot << 24 | 0xRRGGBB
    // Per axis and coarse span of levels on it, each colour's squared
    // distance to the span's nearest and farthest level: a coarse cell's
    // least and greatest distances are sums of three (no axis work per cell).
    struct AxisTerms {
        static constexpr int kSpans = 1 << (8 - kCoarseShift);
        std::array<std::array<int, 256>, kSpans> nearest[3], farthest[3];
    };
    std::unique_ptr<AxisTerms> m_axisTerms;
    std::vector<std::uint8_t> m_coarseLists;
    std::vector<std::uint32_t> m_coarseStart;
    std::vector<std::uint16_t> m_coarseLength;  // 0: not built yet
    Lists m_lists;                       // list 0 unused: it stands for a cell not built
    std::vector<std::uint32_t> m_cells;  // per cell its record, kUnbuilt at first
};

// Answers the nearest-colour questions of the display, keeping what it
// computed for the palette and the colour table it last saw. Owned by the
// display and reset with it.
class NearestColourService {
public:
    // The palette object id (already resolved to a live palette).
    const ColourSet& PaletteSet(std::uint32_t paletteId);
    NearestColourGrid& PaletteGrid(std::uint32_t paletteId);
    // The slots an 8-bit colour table maps to on that palette (own index first).
    const std::array<BYTE, 256>& TableMap(std::uint32_t paletteId, const std::array<DWORD, 256>& table);
    // The display's colour table as a set and its grid.
    const ColourSet& DisplaySet();
    NearestColourGrid& DisplayGrid();
    void Reset();

private:
    void UsePalette(std::uint32_t paletteId);
    void UseTable();

    bool m_havePalette = false;
    std::uint32_t m_paletteId = 0;
    ColourSet m_paletteSet;
    std::unique_ptr<NearestColourGrid> m_paletteGrid;
    bool m_haveMap = false;
    std::array<DWORD, 256> m_mapTable{};
    std::array<BYTE, 256> m_map{};

    bool m_haveTable = false;
    std::array<DWORD, 256> m_table{};
    ColourSet m_tableSet;
    std::unique_ptr<NearestColourGrid> m_tableGrid;
};

NearestColourService& nearestColours();

// Pictures of this many pixels are mapped through a grid built whole (by
// threads, and then eight pixels at a time); smaller ones build only the
// cells their colours fall in.
constexpr std::size_t kWholeGridPixels = std::size_t(1) << 18;

// Maps rows of pixels to slots through grid, splitting large jobs across
// threads. A pixel is pixelBytes bytes: B, G, R (4: then one byte ignored, as
// in 0x00RRGGBB little-endian). Only width pixels of each row are read.
void MapRows(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, std::size_t pixelBytes,
             bool bottomUp, BYTE* target, std::size_t targetStride, int width, int height);
// The same on this thread alone, through a grid whose cells are all built
// (BuildAll): several threads may map their own rows at once.
void MapRowsBuilt(const NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride,
                  std::size_t pixelBytes, bool bottomUp, BYTE* target, std::size_t targetStride, int width,
                  int height);

}  // namespace gdi::detail
