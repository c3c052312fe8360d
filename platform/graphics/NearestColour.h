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
    static constexpr int kCellShift = 3;  // 8 levels per cell and axis
    static constexpr int kCellsPerAxis = 256 >> kCellShift;
    static constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

    explicit NearestColourGrid(const ColourSet& set);
    // The slot of the nearest colour; builds the colour's cell on first use.
    int Nearest(DWORD rgb);
    // Builds every cell, with up to `threads` threads; afterwards NearestBuilt
    // may be called from several threads at once.
    void BuildAll(unsigned threads);
    int NearestBuilt(DWORD rgb) const;
    bool Empty() const { return m_count == 0; }

private:
    static int CellOf(DWORD rgb) {
        return int((rgb >> (16 + kCellShift)) & 31) << 10 | int((rgb >> (8 + kCellShift)) & 31) << 5 |
               int((rgb >> kCellShift) & 31);
    }
    // Appends the cell's candidates (indices into m_r/m_g/m_b) to out.
    void Candidates(int cell, std::vector<std::uint8_t>& out) const;
    int Search(const std::uint8_t* candidates, int n, DWORD rgb) const;

    int m_count = 0;  // distinct colours, first occurrence of each kept
    std::array<int, 256> m_r{}, m_g{}, m_b{}, m_slot{};
    std::vector<std::uint8_t> m_lists;           // the cells' candidates, cell after cell as built
    std::vector<std::uint32_t> m_start;          // per cell: offset in m_lists
    std::vector<std::uint16_t> m_length;         // per cell: candidate count, 0 = not built yet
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

// Maps count pixels of 0x00RRGGBB (little-endian B, G, R, x) rows to slots
// through grid, splitting large jobs across threads.
void MapRows(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, bool bottomUp,
             BYTE* target, std::size_t targetStride, int width, int height);

}  // namespace gdi::detail
