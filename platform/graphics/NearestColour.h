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
// nearest to some colour inside it. A colour whose nearest distance to the
// cell exceeds the smallest farthest distance of any colour cannot be the
// nearest (nor tie with it) anywhere in the cell, so the answer is exact.
class NearestColourGrid {
public:
    // Two levels: coarse cells of 16 levels per axis are built from the whole
    // set, the cells searched (4 levels per axis) from their coarse cell's
    // candidates, which hold all of theirs.
    static constexpr int kCoarseShift = 4;
    static constexpr int kCoarseCells = 1 << (3 * (8 - kCoarseShift));
    static constexpr int kCellShift = 2;
    static constexpr int kCells = 1 << (3 * (8 - kCellShift));

    explicit NearestColourGrid(const ColourSet& set);
    // The slot of the nearest colour; builds the colour's cell on first use.
    int Nearest(DWORD rgb);
    // Builds every cell, with up to `threads` threads; afterwards NearestBuilt
    // may be called from several threads at once.
    void BuildAll(unsigned threads);
    int NearestBuilt(DWORD rgb) const;
    bool Empty() const { return m_count == 0; }

private:
    struct Candidate {
        std::uint8_t r, g, b, slot;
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
    void BuildCoarse(int coarse);
    // A cell's record: its one slot (with kDirect), or where its count and
    // candidates start in out.
    std::uint32_t BuildCell(int cell, std::vector<Candidate>& out) const;
    static constexpr std::uint32_t kDirect = 0x80000000u;
    static constexpr std::uint32_t kUnbuilt = 0;

    int m_count = 0;  // distinct colours, first occurrence of each kept
    std::array<int, 256> m_r{}, m_g{}, m_b{}, m_slot{};
    std::array<std::uint8_t, 256> m_all{};
    std::vector<std::uint8_t> m_coarseLists;
    std::vector<std::uint32_t> m_coarseStart;
    std::vector<std::uint16_t> m_coarseLength;  // 0: not built yet
    std::vector<Candidate> m_lists;     // entry 0 unused: offset 0 means not built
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
