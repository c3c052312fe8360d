#include "platform/graphics/NearestColour.h"
#include "platform/graphics/Parallel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace gdi::detail {


NearestColourGrid::NearestColourGrid(const ColourSet& set)
    : m_coarseStart(std::size_t(kCoarseCells), 0),
      m_coarseLength(std::size_t(kCoarseCells), 0),
      m_lists(1),
      m_cells(std::size_t(kCells), kUnbuilt) {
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
        m_all[m_count] = std::uint8_t(m_count);
        ++m_count;
    }
}

template <class Keep>
void NearestColourGrid::Select(const int lo[3], int shift, const std::uint8_t* from, int n, Keep keep) const {
    const int span = (1 << shift) - 1;
    auto axis = [&](int e, int l, int& dmin, int& dmax) {
        const int h = l + span;
        const int below = e < l ? l - e : (e > h ? e - h : 0);
        const int far = std::max(e - l, h - e);
        dmin += below * below;
        dmax += far * far;
    };
    std::array<int, 256> minDistance;
    int bound = std::numeric_limits<int>::max();
    for (int k = 0; k < n; ++k) {
        const int i = from[k];
        int dmin = 0, dmax = 0;
        axis(m_r[i], lo[0], dmin, dmax);
        axis(m_g[i], lo[1], dmin, dmax);
        axis(m_b[i], lo[2], dmin, dmax);
        minDistance[std::size_t(k)] = dmin;
        bound = std::min(bound, dmax);
    }
    for (int k = 0; k < n; ++k)
        if (minDistance[std::size_t(k)] <= bound) keep(from[k]);
}

void NearestColourGrid::BuildCoarse(int coarse) {
    constexpr int bits = 8 - kCoarseShift;
    const int lo[3] = {(coarse >> (2 * bits)) << kCoarseShift, ((coarse >> bits) & ((1 << bits) - 1)) << kCoarseShift,
                       (coarse & ((1 << bits) - 1)) << kCoarseShift};
    const std::size_t start = m_coarseLists.size();
    Select(lo, kCoarseShift, m_all.data(), m_count, [&](int i) { m_coarseLists.push_back(std::uint8_t(i)); });
    m_coarseStart[std::size_t(coarse)] = std::uint32_t(start);
    m_coarseLength[std::size_t(coarse)] = std::uint16_t(m_coarseLists.size() - start);
}

std::uint32_t NearestColourGrid::BuildCell(int cell, std::vector<Candidate>& out) const {
    constexpr int bits = 8 - kCellShift;
    const int lo[3] = {(cell >> (2 * bits)) << kCellShift, ((cell >> bits) & ((1 << bits) - 1)) << kCellShift,
                       (cell & ((1 << bits) - 1)) << kCellShift};
    const int coarse = CellOf<kCoarseShift>(DWORD(lo[0]) << 16 | DWORD(lo[1]) << 8 | DWORD(lo[2]));
    std::uint8_t kept[256];
    int n = 0;
    Select(lo, kCellShift, m_coarseLists.data() + m_coarseStart[std::size_t(coarse)],
           m_coarseLength[std::size_t(coarse)], [&](int i) { kept[n++] = std::uint8_t(i); });
    if (n == 1) return kDirect | std::uint32_t(m_slot[kept[0]]);
    // A count, then the candidates.
    const std::size_t at = out.size();
    out.push_back({std::uint8_t(n), std::uint8_t(n >> 8), 0, 0});
    for (int k = 0; k < n; ++k) {
        const int i = kept[k];
        out.push_back({std::uint8_t(m_r[i]), std::uint8_t(m_g[i]), std::uint8_t(m_b[i]), std::uint8_t(m_slot[i])});
    }
    return std::uint32_t(at);
}

int NearestColourGrid::Nearest(DWORD rgb) {
    if (m_count == 0) return -1;
    const std::size_t cell = std::size_t(CellOf<kCellShift>(rgb));
    if (m_cells[cell] == kUnbuilt) {
        const std::size_t coarse = std::size_t(CellOf<kCoarseShift>(rgb));
        if (m_coarseLength[coarse] == 0) BuildCoarse(int(coarse));
        m_cells[cell] = BuildCell(int(cell), m_lists);
    }
    return NearestBuilt(rgb);
}

int NearestColourGrid::NearestBuilt(DWORD rgb) const {
    const std::uint32_t record = m_cells[std::size_t(CellOf<kCellShift>(rgb))];
    if (record & kDirect) return int(record & 0xFF);
    const Candidate* c = m_lists.data() + record;
    const int n = c->r | c->g << 8;
    ++c;
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    int best = c[0].slot;
    int bestDistance = std::numeric_limits<int>::max();
    for (int k = 0; k < n; ++k) {
        const int dr = int(c[k].r) - r, dg = int(c[k].g) - g, db = int(c[k].b) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = c[k].slot;
        }
    }
    return best;
}

void NearestColourGrid::BuildAll(unsigned threads) {
    if (m_count == 0) return;
    for (int coarse = 0; coarse < kCoarseCells; ++coarse)
        if (m_coarseLength[std::size_t(coarse)] == 0) BuildCoarse(coarse);
    // Each part builds a run of cells into a list of its own; the lists are
    // joined in cell order afterwards. Cells built before are built again.
    threads = std::max(1u, threads);
    std::vector<std::vector<Candidate>> lists(threads);
    std::vector<std::uint32_t> cells(kCells, kUnbuilt);
    auto first = [&](unsigned k) { return int(std::size_t(kCells) * k / threads); };
    bool failed = false;
    RunParts(threads, [&](unsigned k) {
        try {
            auto& out = lists[k];
            if (k == 0) out.push_back({});  // offset 0 stands for a cell not built
            for (int cell = first(k); cell < first(k + 1); ++cell) cells[std::size_t(cell)] = BuildCell(cell, out);
        } catch (const std::bad_alloc&) {
            failed = true;  // only ever set to true; read after the join
        }
    });
    if (failed) throw std::bad_alloc();
    std::vector<Candidate> joined;
    std::size_t total = 0;
    for (auto& l : lists) total += l.size();
    joined.reserve(total);
    for (unsigned k = 0; k < threads; ++k) {
        const std::uint32_t offset = std::uint32_t(joined.size());
        for (int cell = first(k); cell < first(k + 1); ++cell)
            if (!(cells[std::size_t(cell)] & kDirect)) cells[std::size_t(cell)] += offset;
        joined.insert(joined.end(), lists[k].begin(), lists[k].end());
    }
    m_lists = std::move(joined);
    m_cells = std::move(cells);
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

namespace {

constexpr std::size_t kCacheSize = std::size_t(1) << 12;

// A small direct-mapped cache of the colours seen last, one per thread.
struct ColourCache {
    DWORD keys[kCacheSize];
    BYTE slots[kCacheSize];
    DWORD last = 0xFFFFFFFF;
    BYTE lastSlot = 0;
    ColourCache() { std::fill(std::begin(keys), std::end(keys), 0xFFFFFFFF); }
};

// Target rows [first, end) of a MapRows job.
template <std::size_t PixelBytes, class Nearest>
void MapRowRange(Nearest&& nearest, ColourCache& cache, const BYTE* source, std::size_t sourceStride, bool bottomUp,
                 BYTE* target, std::size_t targetStride, int width, int height, int first, int end) {
    for (int y = first; y < end; ++y) {
        const BYTE* in = source + std::size_t(bottomUp ? height - 1 - y : y) * sourceStride;
        BYTE* out = target + std::size_t(y) * targetStride;
        for (int x = 0; x < width; ++x, in += PixelBytes) {
            const DWORD rgb = DWORD(in[2]) << 16 | DWORD(in[1]) << 8 | in[0];
            if (rgb != cache.last) {
                const std::size_t h = (rgb * 2654435761u) >> 20;
                if (cache.keys[h] != rgb) {
                    cache.keys[h] = rgb;
                    cache.slots[h] = BYTE(nearest(rgb));
                }
                cache.last = rgb;
                cache.lastSlot = cache.slots[h];
            }
            out[x] = cache.lastSlot;
        }
    }
}

template <std::size_t PixelBytes>
void MapRowsOf(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, bool bottomUp, BYTE* target,
               std::size_t targetStride, int width, int height) {
    const unsigned parts = WorkerCount(std::size_t(width) * std::size_t(height));
    if (parts == 1) {
        auto cache = std::make_unique<ColourCache>();
        MapRowRange<PixelBytes>([&](DWORD rgb) { return grid.Nearest(rgb); }, *cache, source, sourceStride, bottomUp,
                                target, targetStride, width, height, 0, height);
        return;
    }
    grid.BuildAll(parts);
    const NearestColourGrid& built = grid;
    RunParts(parts, [&](unsigned k) {
        ColourCache cache;
        const int first = int(std::int64_t(height) * k / parts), end = int(std::int64_t(height) * (k + 1) / parts);
        MapRowRange<PixelBytes>([&](DWORD rgb) { return built.NearestBuilt(rgb); }, cache, source, sourceStride,
                                bottomUp, target, targetStride, width, height, first, end);
    });
}

}  // namespace

void MapRows(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, std::size_t pixelBytes,
             bool bottomUp, BYTE* target, std::size_t targetStride, int width, int height) {
    if (grid.Empty() || width <= 0 || height <= 0) return;
    if (pixelBytes == 3)
        MapRowsOf<3>(grid, source, sourceStride, bottomUp, target, targetStride, width, height);
    else
        MapRowsOf<4>(grid, source, sourceStride, bottomUp, target, targetStride, width, height);
}

void MapRowsBuilt(const NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride,
                  std::size_t pixelBytes, bool bottomUp, BYTE* target, std::size_t targetStride, int width,
                  int height) {
    if (grid.Empty() || width <= 0 || height <= 0) return;
    ColourCache cache;
    auto nearest = [&](DWORD rgb) { return grid.NearestBuilt(rgb); };
    if (pixelBytes == 3)
        MapRowRange<3>(nearest, cache, source, sourceStride, bottomUp, target, targetStride, width, height, 0, height);
    else
        MapRowRange<4>(nearest, cache, source, sourceStride, bottomUp, target, targetStride, width, height, 0, height);
}

}  // namespace gdi::detail
