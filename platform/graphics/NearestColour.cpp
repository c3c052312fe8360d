#include "platform/graphics/NearestColour.h"
#include "platform/graphics/Parallel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace gdi::detail {


NearestColourGrid::NearestColourGrid(const ColourSet& set)
    : m_start(std::size_t(kCells), 0), m_length(std::size_t(kCells), 0) {
    // A later copy of a colour never wins (ties go to the earlier one).
    for (int i = 0; i < set.count; ++i) {
        DWORD c = set.rgb[i];
        bool seen = false;
        for (int k = 0; k < m_count && !seen; ++k)
            seen = (DWORD(m_r[k]) << 16 | DWORD(m_g[k]) << 8 | DWORD(m_b[k])) == c;
        if (seen) continue;
        m_r[m_count] = int(c >> 16 & 0xFF);
        m_g[m_count] = int(c >> 8 & 0xFF);
        m_b[m_count] = int(c & 0xFF);
        m_slot[m_count] = set.slot[i];
        ++m_count;
    }
}

void NearestColourGrid::Candidates(int cell, std::vector<std::uint8_t>& out) const {
    const int lo[3] = {(cell >> 10 & 31) << kCellShift, (cell >> 5 & 31) << kCellShift, (cell & 31) << kCellShift};
    constexpr int span = (1 << kCellShift) - 1;
    auto axis = [&](int e, int a, int& dmin, int& dmax) {
        const int l = lo[a], h = lo[a] + span;
        const int below = e < l ? l - e : (e > h ? e - h : 0);
        const int far = std::max(e - l, h - e);
        dmin += below * below;
        dmax += far * far;
    };
    std::array<int, 256> minDistance;
    int bound = std::numeric_limits<int>::max();
    for (int i = 0; i < m_count; ++i) {
        int dmin = 0, dmax = 0;
        axis(m_r[i], 0, dmin, dmax);
        axis(m_g[i], 1, dmin, dmax);
        axis(m_b[i], 2, dmin, dmax);
        minDistance[std::size_t(i)] = dmin;
        bound = std::min(bound, dmax);
    }
    for (int i = 0; i < m_count; ++i)
        if (minDistance[std::size_t(i)] <= bound) out.push_back(std::uint8_t(i));
}

int NearestColourGrid::Search(const std::uint8_t* candidates, int n, DWORD rgb) const {
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    int best = candidates[0];
    int bestDistance = std::numeric_limits<int>::max();
    for (int k = 0; k < n; ++k) {
        const int i = candidates[k];
        const int dr = m_r[i] - r, dg = m_g[i] - g, db = m_b[i] - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return m_slot[best];
}

int NearestColourGrid::Nearest(DWORD rgb) {
    if (m_count == 0) return -1;
    const int cell = CellOf(rgb);
    if (m_length[std::size_t(cell)] == 0) {
        const std::size_t start = m_lists.size();
        Candidates(cell, m_lists);
        m_start[std::size_t(cell)] = std::uint32_t(start);
        m_length[std::size_t(cell)] = std::uint16_t(m_lists.size() - start);
    }
    return NearestBuilt(rgb);
}

int NearestColourGrid::NearestBuilt(DWORD rgb) const {
    const std::size_t cell = std::size_t(CellOf(rgb));
    return Search(m_lists.data() + m_start[cell], m_length[cell], rgb);
}

void NearestColourGrid::BuildAll(unsigned threads) {
    if (m_count == 0) return;
    // Each part builds a run of cells into a list of its own; the lists are
    // joined in cell order afterwards. Cells built before are built again.
    threads = std::max(1u, threads);
    std::vector<std::vector<std::uint8_t>> lists(threads);
    std::vector<std::uint32_t> start(kCells, 0);
    std::vector<std::uint16_t> length(kCells, 0);
    auto part = [&](unsigned k) {
        const int first = int(std::size_t(kCells) * k / threads), last = int(std::size_t(kCells) * (k + 1) / threads);
        auto& out = lists[k];
        out.reserve(std::size_t(last - first) * 8);
        for (int cell = first; cell < last; ++cell) {
            const std::size_t at = out.size();
            Candidates(cell, out);
            start[std::size_t(cell)] = std::uint32_t(at);
            length[std::size_t(cell)] = std::uint16_t(out.size() - at);
        }
    };
    bool failed = false;
    RunParts(threads, [&](unsigned k) {
        try {
            part(k);
        } catch (const std::bad_alloc&) {
            failed = true;  // only ever set to true; read after the join
        }
    });
    if (failed) throw std::bad_alloc();
    std::vector<std::uint8_t> joined;
    std::size_t total = 0;
    for (auto& l : lists) total += l.size();
    joined.reserve(total);
    for (unsigned k = 0; k < threads; ++k) {
        const int first = int(std::size_t(kCells) * k / threads), last = int(std::size_t(kCells) * (k + 1) / threads);
        const std::uint32_t offset = std::uint32_t(joined.size());
        for (int cell = first; cell < last; ++cell) start[std::size_t(cell)] += offset;
        joined.insert(joined.end(), lists[k].begin(), lists[k].end());
    }
    m_lists = std::move(joined);
    m_start = std::move(start);
    m_length = std::move(length);
}

// ---------------------------------------------------------------------------

void NearestColourService::UsePalette(std::uint32_t paletteId) {
    if (m_paletteGrid && paletteId == m_paletteId) return;
    // Palettes never change after creation and ids are never reused.
    Display& d = display();
    auto it = d.objects.find(paletteId);
    ColourSet set;
    if (it != d.objects.end() && it->second.kind == ObjectKind::Palette) {
        const auto& entries = std::get<PaletteObject>(it->second.data).entries;
        int count = int(std::min<std::size_t>(entries.size(), 256));
        bool standard = paletteId == d.stockPalette;
        for (int i = 0; i < count; ++i) set.add(standard ? standardSlot(i) : i, rgbOf(entries[std::size_t(i)]));
    }
    m_paletteGrid = std::make_unique<NearestColourGrid>(set);
    m_paletteSet = set;
    m_paletteId = paletteId;
    m_haveMap = false;
}

const ColourSet& NearestColourService::PaletteSet(std::uint32_t paletteId) {
    UsePalette(paletteId);
    return m_paletteSet;
}

NearestColourGrid& NearestColourService::PaletteGrid(std::uint32_t paletteId) {
    UsePalette(paletteId);
    return *m_paletteGrid;
}

const std::array<BYTE, 256>& NearestColourService::TableMap(std::uint32_t paletteId,
                                                              const std::array<DWORD, 256>& table) {
    UsePalette(paletteId);
    if (!m_haveMap || table != m_mapTable) {
        for (int k = 0; k < 256; ++k) m_map[std::size_t(k)] = BYTE(nearestInSet(m_paletteSet, table[std::size_t(k)], k));
        m_mapTable = table;
        m_haveMap = true;
    }
    return m_map;
}

void NearestColourService::UseTable() {
    const auto& table = display().table;
    if (m_tableGrid && m_haveTable && table == m_table) return;
    ColourSet set;
    for (int i = 0; i < 256; ++i) set.add(i, table[std::size_t(i)]);
    m_tableGrid = std::make_unique<NearestColourGrid>(set);
    m_tableSet = set;
    m_table = table;
    m_haveTable = true;
}

const ColourSet& NearestColourService::DisplaySet() {
    UseTable();
    return m_tableSet;
}

NearestColourGrid& NearestColourService::DisplayGrid() {
    UseTable();
    return *m_tableGrid;
}

void NearestColourService::Reset() { *this = NearestColourService(); }

// ---------------------------------------------------------------------------

void MapRows(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, bool bottomUp, BYTE* target,
             std::size_t targetStride, int width, int height) {
    if (grid.Empty() || width <= 0 || height <= 0) return;
    const unsigned parts = WorkerCount(std::size_t(width) * std::size_t(height));
    auto mapRow = [&](auto&& nearest, int y, DWORD& last, BYTE& lastSlot, DWORD* cacheKey, BYTE* cacheSlot) {
        const BYTE* in = source + std::size_t(bottomUp ? height - 1 - y : y) * sourceStride;
        BYTE* out = target + std::size_t(y) * targetStride;
        for (int x = 0; x < width; ++x, in += 4) {
            const DWORD rgb = DWORD(in[2]) << 16 | DWORD(in[1]) << 8 | in[0];
            if (rgb != last) {
                // A small direct-mapped cache catches colours that come back.
                const std::size_t h = (rgb * 2654435761u) >> 20;
                if (cacheKey[h] != rgb) {
                    cacheKey[h] = rgb;
                    cacheSlot[h] = BYTE(nearest(rgb));
                }
                last = rgb;
                lastSlot = cacheSlot[h];
            }
            out[x] = lastSlot;
        }
    };
    constexpr std::size_t kCacheSize = std::size_t(1) << 12;
    if (parts == 1) {
        std::vector<DWORD> keys(kCacheSize, 0xFFFFFFFF);
        std::vector<BYTE> slots(kCacheSize);
        DWORD last = 0xFFFFFFFF;
        BYTE lastSlot = 0;
        auto nearest = [&](DWORD rgb) { return grid.Nearest(rgb); };
        for (int y = 0; y < height; ++y) mapRow(nearest, y, last, lastSlot, keys.data(), slots.data());
        return;
    }
    grid.BuildAll(parts);
    const NearestColourGrid& built = grid;
    RunParts(parts, [&](unsigned k) {
        DWORD keys[kCacheSize];
        BYTE slots[kCacheSize];
        std::fill(std::begin(keys), std::end(keys), 0xFFFFFFFF);
        DWORD last = 0xFFFFFFFF;
        BYTE lastSlot = 0;
        auto nearest = [&](DWORD rgb) { return built.NearestBuilt(rgb); };
        const int first = int(std::int64_t(height) * k / parts), end = int(std::int64_t(height) * (k + 1) / parts);
        for (int y = first; y < end; ++y) mapRow(nearest, y, last, lastSlot, keys, slots);
    });
}

}  // namespace gdi::detail
