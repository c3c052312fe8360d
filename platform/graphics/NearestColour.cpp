/*
 * Finds the palette or display colour nearest to an RGB value, fast enough for whole images. A
 * grid divides the colour cube into cells and keeps for each the few colours that can win in it:
 * coarse cells narrow the whole set, fine cells narrow the coarse list, and a lookup compares what
 * is left. MapRows turns pixel rows into slots, building cells on demand for small images and the
 * whole grid, shared by threads, for large ones. The service keeps the grids and maps of the
 * palette and table used last. Ties go to the earlier colour at each stage, so that the routes
 * agree.
 */
#include "platform/graphics/NearestColour.h"
#include "platform/graphics/CpuFeatures.h"
#include "platform/graphics/Parallel.h"

#include <algorithm>
#include <atomic>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstring>
#include <limits>
#include <new>

namespace gdi::detail {


// Keeps one entry per distinct colour, in the order of the set, and works out the per-axis
// distances that SelectCoarse adds up. No cell is computed here; BuildOne and BuildAll do that.
NearestColourGrid::NearestColourGrid(const ColourSet& set)
    : m_coarseStart(std::size_t(kCoarseCells), 0),
      m_coarseLength(std::size_t(kCoarseCells), 0),
      m_cells(std::size_t(kCells), kUnbuilt) {
    // Uses up number 0, so that the first list BuildCell adds here gets number 1.
    m_lists.starts.push_back(0);
    // A later copy of a colour never wins (ties go to the earlier one).
    for (int i = 0; i < set.count; ++i) {
        const DWORD c = set.rgb[i];
        const Colour colour{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF), set.slot[i]};
        bool seen = false;
        for (int k = 0; k < m_count && !seen; ++k) {
            const Colour& o = m_colours[std::size_t(k)];
            seen = o.r == colour.r && o.g == colour.g && o.b == colour.b;
        }
        if (seen) continue;
        m_colours[std::size_t(m_count)] = colour;
        // Slot in the top byte, colour below, so that one 32-bit gather in MapRowAvx2 brings both:
        // slot 5 with colour 0x102030 is 0x05102030.
        m_packed[std::size_t(m_count)] = std::uint32_t(colour.slot) << 24 | (c & 0xFFFFFF);
        ++m_count;
    }
    m_axisTerms = std::make_unique<AxisTerms>();
    constexpr int span = (1 << kCoarseShift) - 1;
    for (int k = 0; k < m_count; ++k) {
        const Colour& c = m_colours[std::size_t(k)];
        const int component[3] = {c.r, c.g, c.b};
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < AxisTerms::kSpans; ++i) {
                const int e = component[a], l = i << kCoarseShift, h = l + span;
                // The distances from a component to the nearest and to the farthest point of a
                // span depend on one axis only. Stored squared, they leave SelectCoarse just three
                // terms to add per colour.
                const int below = e < l ? l - e : (e > h ? e - h : 0), far = std::max(e - l, h - e);
                m_axisTerms->nearest[a][std::size_t(i)][std::size_t(k)] = below * below;
                m_axisTerms->farthest[a][std::size_t(i)][std::size_t(k)] = far * far;
            }
    }
}

// Passes on those of the n candidates that can be nearest somewhere in the cube of side 1 << shift
// at lo. The colour with the smallest farthest distance is within bound of every point of the
// cube, so a colour whose nearest distance exceeds bound loses everywhere. Candidates are passed
// on in the order given, on which the tie rule of the later steps rests.
template <class Keep>
void NearestColourGrid::Select(const int lo[3], int shift, const std::uint8_t* from, int n, Keep keep) const {
    const int span = (1 << shift) - 1;
    auto axis = [&](int e, int l, int& dmin, int& dmax) {
        const int h = l + span;
        // A component of 20 against a span of 8 to 15 has below = 5 and far = 12; a component of
        // 10 lies inside, so below = 0 and far = 5.
        const int below = e < l ? l - e : (e > h ? e - h : 0);
        const int far = std::max(e - l, h - e);
        dmin += below * below;
        dmax += far * far;
    };
    std::array<int, 256> minDistance;
    int bound = std::numeric_limits<int>::max();
    for (int k = 0; k < n; ++k) {
        const Colour& c = m_colours[from[k]];
        int dmin = 0, dmax = 0;
        axis(c.r, lo[0], dmin, dmax);
        axis(c.g, lo[1], dmin, dmax);
        axis(c.b, lo[2], dmin, dmax);
        minDistance[std::size_t(k)] = dmin;
        bound = std::min(bound, dmax);
    }
    // A second pass is needed because bound is final only after all candidates are seen. An equal
    // distance is kept, since such a colour can still tie and be the earlier one.
    for (int k = 0; k < n; ++k)
        if (minDistance[std::size_t(k)] <= bound) keep(from[k]);
}

// The same test as Select, for a coarse cell over the whole set, with the terms the constructor
// worked out. The cell number holds the red span in its high bits, then green, then blue. The
// colour that sets bound passes its own test, so a non-empty set gives a non-empty list.
template <class Keep>
void NearestColourGrid::SelectCoarse(int coarse, Keep keep) const {
    constexpr int bits = 8 - kCoarseShift, mask = (1 << bits) - 1;
    const std::size_t at[3] = {std::size_t(coarse >> (2 * bits)), std::size_t(coarse >> bits & mask),
                               std::size_t(coarse & mask)};
    const AxisTerms& t = *m_axisTerms;
    const int *nr = t.nearest[0][at[0]].data(), *ng = t.nearest[1][at[1]].data(), *nb = t.nearest[2][at[2]].data();
    const int *fr = t.farthest[0][at[0]].data(), *fg = t.farthest[1][at[1]].data(), *fb = t.farthest[2][at[2]].data();
    int bound = std::numeric_limits<int>::max();
    for (int k = 0; k < m_count; ++k) bound = std::min(bound, fr[k] + fg[k] + fb[k]);
    for (int k = 0; k < m_count; ++k)
        if (nr[k] + ng[k] + nb[k] <= bound) keep(k);
}

// Adds the cell's list at the end of m_coarseLists and notes where it lies. BuildOne reads a
// length of 0 as not built, which works because a non-empty set cannot give an empty list.
void NearestColourGrid::BuildCoarse(int coarse) {
    const std::size_t start = m_coarseLists.size();
    SelectCoarse(coarse, [&](int i) { m_coarseLists.push_back(std::uint8_t(i)); });
    m_coarseStart[std::size_t(coarse)] = std::uint32_t(start);
    m_coarseLength[std::size_t(coarse)] = std::uint16_t(m_coarseLists.size() - start);
}

// Makes the record of one fine cell from the list of the coarse cell around it, which must have
// been built. Up to four candidates go into the record itself; more go into lists, and the record
// carries the list's number. It writes only to the lists passed in, which lets BuildAll run it on
// several threads. The set must not be empty, as the record repeats the last candidate.
std::uint32_t NearestColourGrid::BuildCell(int cell, Lists& lists) const {
    constexpr int bits = 8 - kCellShift;
    constexpr int span = (1 << kCellShift) - 1;
    const int lo[3] = {(cell >> (2 * bits)) << kCellShift, ((cell >> bits) & ((1 << bits) - 1)) << kCellShift,
                       (cell & ((1 << bits) - 1)) << kCellShift};
    const int coarse = CellOf<kCoarseShift>(DWORD(lo[0]) << 16 | DWORD(lo[1]) << 8 | DWORD(lo[2]));
    std::uint8_t kept[256];
    int n = 0;
    Select(lo, kCellShift, m_coarseLists.data() + m_coarseStart[std::size_t(coarse)],
           m_coarseLength[std::size_t(coarse)], [&](int i) { kept[n++] = std::uint8_t(i); });
    // Colour j is never the answer in the cell when some colour i is nearer
    // everywhere in it, or as near and earlier. d(p, j) - d(p, i) is linear
    // in p, so its least value over the cell is at a corner, found axis by axis.
    std::uint8_t needed[256];
    int m = 0;
    // Testing against all kept colours, beaten ones included, is enough: whatever beats i beats j
    // as well. For the same reason some colour survives, so m is at least 1.
    for (int a = 0; a < n; ++a) {
        const Colour& j = m_colours[kept[a]];
        bool beaten = false;
        for (int b = 0; b < n && !beaten; ++b) {
            if (b == a) continue;
            const Colour& i = m_colours[kept[b]];
            int least = 0;
            const int ci[3] = {i.r, i.g, i.b}, cj[3] = {j.r, j.g, j.b};
            for (int axis = 0; axis < 3; ++axis) {
                // (p - j)^2 - (p - i)^2 = j^2 - i^2 - 2 p (j - i)
                const int base = cj[axis] * cj[axis] - ci[axis] * ci[axis];
                const int slope = -2 * (cj[axis] - ci[axis]);
                // The least value on an axis lies at the high end of the cell for a falling slope,
                // else at the low end. In a span of 0 to 7 with i at 0 and j at 20 it is 400 - 40
                // * 7 = 120, so j is farther throughout; with j at 10 it is 100 - 20 * 7 = -40, so
                // j can be nearer there.
                least += base + slope * (slope < 0 ? lo[axis] + span : lo[axis]);
            }
            beaten = least > 0 || (least == 0 && b < a);
        }
        if (!beaten) needed[m++] = kept[a];
    }
    // Unused places repeat the last candidate, which cannot change the answer: positions 5 and 9
    // give 0x09090905. Positions rise within a record, so its low half is never 0x00FF, the
    // pattern that MapRowAvx2 takes for a list.
    if (m <= 4) {
        std::uint32_t record = 0;
        for (int k = 0; k < 4; ++k) record |= std::uint32_t(needed[std::min(k, m - 1)]) << (8 * k);
        return record;
    }
    const std::uint32_t list = std::uint32_t(lists.starts.size());
    lists.starts.push_back(std::uint32_t(lists.bytes.size()));
    // One less than the count is stored, since 256 would not fit a byte; NearestInList adds the 1
    // back.
    lists.bytes.push_back(std::uint8_t(m - 1));  // 5 to 256 positions
    lists.bytes.insert(lists.bytes.end(), needed, needed + m);
    return kListMark | list << 16;
}

// Builds the cell of one colour on demand, and before it the coarse cell when that has no list
// yet. This changes the grid, so it must not run while other threads read the same grid.
void NearestColourGrid::BuildOne(DWORD rgb) {
    const std::size_t coarse = std::size_t(CellOf<kCoarseShift>(rgb));
    if (m_coarseLength[coarse] == 0) BuildCoarse(int(coarse));
    m_cells[std::size_t(CellOf<kCellShift>(rgb))] = BuildCell(CellOf<kCellShift>(rgb), m_lists);
}

// Walks a list in set order; the strict comparison leaves a tie with the earlier colour. The
// answer is a slot, not a position in m_colours.
int NearestColourGrid::NearestInList(std::uint32_t list, int r, int g, int b) const {
    const std::uint8_t* at = m_lists.bytes.data() + m_lists.starts[list];
    const int n = *at++ + 1;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int k = 0; k < n; ++k) {
        const Colour& c = m_colours[at[k]];
        const int d = c.Distance(r, g, b);
        if (d < bestDistance) {
            bestDistance = d;
            best = c.slot;
        }
    }
    return best;
}

// Replaces what was built so far by a complete grid, after which threads can share the const
// lookups. Both stages fill local vectors and move them into the members when complete, so running
// out of memory leaves the cells built earlier usable.
void NearestColourGrid::BuildAll(unsigned threads) {
    if (m_count == 0) return;
    threads = std::max(1u, threads);
    // Many more runs of cells than threads, taken as threads come free: a
    // thread that starts late leaves its share to the others.
    const unsigned runs = threads == 1 ? 1 : 16 * threads;
    std::atomic<bool> failed{false};
    // The coarse cells first, each run's lists joined in cell order.
    {
        std::vector<std::vector<std::uint8_t>> parts(runs);
        std::vector<std::uint32_t> starts(kCoarseCells);
        std::vector<std::uint16_t> lengths(kCoarseCells);
        // Run k goes from firstCoarse(k) up to firstCoarse(k + 1), so the runs join without gap or
        // overlap and the last ends at kCoarseCells. Threads therefore write to separate elements
        // of starts and lengths and need no lock.
        auto firstCoarse = [&](std::size_t k) { return int(std::size_t(kCoarseCells) * k / runs); };
        RunItems(threads, runs, [&](std::size_t k) {
            try {
                for (int coarse = firstCoarse(k); coarse < firstCoarse(k + 1); ++coarse) {
                    auto& out = parts[k];
                    const std::size_t start = out.size();
                    SelectCoarse(coarse, [&](int i) { out.push_back(std::uint8_t(i)); });
                    starts[std::size_t(coarse)] = std::uint32_t(start);
                    lengths[std::size_t(coarse)] = std::uint16_t(out.size() - start);
                }
            } catch (const std::bad_alloc&) {
                // Only noted here, and thrown again on the calling thread once the runs are done.
                failed = true;
            }
        });
        if (failed) throw std::bad_alloc();
        std::vector<std::uint8_t> joined;
        for (std::size_t k = 0; k < runs; ++k) {
            // Until now the starts count from the beginning of the run's own part; here they
            // become offsets into the joined list.
            for (int coarse = firstCoarse(k); coarse < firstCoarse(k + 1); ++coarse)
                starts[std::size_t(coarse)] += std::uint32_t(joined.size());
            joined.insert(joined.end(), parts[k].begin(), parts[k].end());
        }
        // Has to happen before the next stage, since BuildCell reads the coarse lists from the
        // members.
        m_coarseLists = std::move(joined);
        m_coarseStart = std::move(starts);
        m_coarseLength = std::move(lengths);
    }
    // Then the fine cells, run by run, each run's lists numbered on from the
    // lists of the runs before it once all are done. Cells built before are
    // built again.
    std::vector<Lists> lists(runs);
    std::vector<std::uint32_t> cells(kCells, kUnbuilt);
    auto first = [&](std::size_t k) { return int(std::size_t(kCells) * k / runs); };
    RunItems(threads, runs, [&](std::size_t k) {
        try {
            for (int cell = first(k); cell < first(k + 1); ++cell) cells[std::size_t(cell)] = BuildCell(cell, lists[k]);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    if (failed) throw std::bad_alloc();
    Lists joined;
    joined.starts.push_back(0);  // list 0 stands for a cell not built
    for (std::size_t k = 0; k < runs; ++k) {
        // A run's lists are numbered from 0 in its own records.
        const std::uint32_t number = std::uint32_t(joined.starts.size()), offset = std::uint32_t(joined.bytes.size());
        for (int cell = first(k); cell < first(k + 1); ++cell) {
            std::uint32_t& record = cells[std::size_t(cell)];
            // Only records that name a list are renumbered: with 7 numbers taken so far, the run's
            // list 2 becomes list 9. Packed candidates are positions in m_colours and stay as they
            // are.
            if ((record & 0xFFFF) == kListMark) record += number << 16;
        }
        for (std::uint32_t start : lists[k].starts) joined.starts.push_back(start + offset);
        joined.bytes.insert(joined.bytes.end(), lists[k].bytes.begin(), lists[k].bytes.end());
    }
    m_lists = std::move(joined);
    m_cells = std::move(cells);
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// Eight pixels at once: their cells' records and candidates gathered, the
// four distances and the least of them (ties to the earlier) lane by lane.
// Pixels of a cell with a list are mapped one by one afterwards.
template <std::size_t PixelBytes>
__attribute__((target("avx2"))) int MapRowAvx2(const std::uint32_t* cells, const std::uint32_t* packed,
                                               const BYTE* in, BYTE* out, int width, int available,
                                               std::uint8_t* listed) {
    const __m256i low8 = _mm256_set1_epi32(0xFF);
    const __m256i mark = _mm256_set1_epi32(0x00FF);
    const __m256i halfMask = _mm256_set1_epi32(0xFFFF);
    // B, G, R of four 3-byte pixels spread to four 0x00RRGGBB lanes.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Three-byte pixels are read 16 bytes at a time, the second half from
    // pixel 4 of a group on: a group needs two pixels more than its eight
    // before the row's end (available pixels), so nothing past it is read.
    const int groups = PixelBytes == 4 ? width / 8 : std::min(width, available - 2) / 8;
    // Both forms leave the top byte of each lane zero. Red is later taken by a plain shift, and
    // the comparison with previous relies on it too.
    auto load = [&](int k) __attribute__((target("avx2"))) {
        const BYTE* p = in + std::size_t(k) * 8 * PixelBytes;
        if constexpr (PixelBytes == 4) {
            return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi32(0xFFFFFF));
        } else {
            const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread);
            // Byte 12 is where pixel 4 begins; each load uses only the first 12 of its 16 bytes.
            const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), spread);
            return _mm256_set_m128i(b, a);
        }
    };
    // The cell number has five bits per component and must match CellOf<kCellShift>: 0x00FF8040
    // gives 31, 16 and 8, joined to 0x7E08.
    auto recordOf = [&](__m256i px) __attribute__((target("avx2"))) {
        const __m256i cell = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(px, 9), _mm256_set1_epi32(0x7C00)),
                            _mm256_and_si256(_mm256_srli_epi32(px, 6), _mm256_set1_epi32(0x03E0))),
            _mm256_and_si256(_mm256_srli_epi32(px, 3), _mm256_set1_epi32(0x001F)));
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(cells), cell, 4);
    };
    __m256i previous = _mm256_set1_epi32(-1);  // no colour of a pixel
    BYTE previousSlot = 0;
    std::uint8_t previousListed = 0;
    // The next group's record is fetched a group ahead: its latency then
    // overlaps this group's search.
    __m256i nextPx = groups > 0 ? load(0) : previous;
    __m256i nextRecord = groups > 0 ? recordOf(nextPx) : previous;
    for (int k = 0; k < groups; ++k) {
        const __m256i px = nextPx, record = nextRecord;
        if (k + 1 < groups) {
            nextPx = load(k + 1);
            nextRecord = recordOf(nextPx);
        }
        // A group of one colour, the colour of the group before: flat areas
        // of a picture cost a comparison.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(px, previous)) == -1) {
            // previous holds the last pixel of the group searched last, so that pixel's slot and
            // list mark hold for all eight pixels here.
            std::memset(out + std::size_t(k) * 8, previousSlot, 8);
            listed[k] = previousListed;
            continue;
        }
        previous = _mm256_permutevar8x32_epi32(px, _mm256_set1_epi32(7));
        const __m256i r = _mm256_srli_epi32(px, 16);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), low8);
        const __m256i bl = _mm256_and_si256(px, low8);
        // In a lane whose cell has a list, the record's bytes are not candidates. The slot
        // computed there means nothing until MapRowBuilt overwrites it.
        auto candidate = [&](int c, __m256i& distance) __attribute__((target("avx2"))) {
            const __m256i position = _mm256_and_si256(_mm256_srli_epi32(record, 8 * c), low8);
            const __m256i colour = _mm256_i32gather_epi32(reinterpret_cast<const int*>(packed), position, 4);
            const __m256i dr = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(colour, 16), low8), r);
            const __m256i dg = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(colour, 8), low8), g);
            const __m256i db = _mm256_sub_epi32(_mm256_and_si256(colour, low8), bl);
            distance = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dr, dr), _mm256_mullo_epi32(dg, dg)),
                                        _mm256_mullo_epi32(db, db));
            return colour;
        };
        // The nearer of each pair, then of the two winners: the earlier
        // candidate keeps a tie at each step.
        auto nearer = [&](const __m256i& a, const __m256i& da, const __m256i& b, const __m256i& db,
                         __m256i& d) __attribute__((target("avx2"))) {
            d = _mm256_min_epi32(da, db);
            return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(da, db));
        };
        __m256i d0, d1, d2, d3, d01, d23, d;
        const __m256i c0 = candidate(0, d0), c1 = candidate(1, d1), c2 = candidate(2, d2), c3 = candidate(3, d3);
        const __m256i c01 = nearer(c0, d0, c1, d1, d01), c23 = nearer(c2, d2, c3, d3, d23);
        const __m256i best = nearer(c01, d01, c23, d23, d);
        const __m256i slots = _mm256_srli_epi32(best, 24);
        // Packing works within each 128-bit half, so the eight slots end up as four bytes in the
        // low half and four in the high half; hence the two stores.
        const __m256i words = _mm256_packus_epi32(slots, slots);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const std::uint32_t lo = std::uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        const std::uint32_t hi = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        std::memcpy(out + std::size_t(k) * 8, &lo, 4);
        std::memcpy(out + std::size_t(k) * 8 + 4, &hi, 4);
        const __m256i isList = _mm256_cmpeq_epi32(_mm256_and_si256(record, halfMask), mark);
        listed[k] = std::uint8_t(_mm256_movemask_ps(_mm256_castsi256_ps(isList)));
        previousSlot = BYTE(hi >> 24);
        // When the last pixel needs the list search, a following group of its colour needs it in
        // all eight lanes.
        previousListed = listed[k] & 0x80 ? 0xFF : 0;
    }
    return groups * 8;
}

}  // namespace
#endif

// Maps pixels from the left and answers how many are done; the caller maps the rest. The answer is
// 0 without AVX2 or without colours. The grid must be built whole, as records are read without a
// check. A width of 1000 is taken as 512 and 488: with four bytes per pixel all 1000 are done,
// with three the second piece stops at 480, which makes 992.
int NearestColourGrid::MapRowBuilt(const BYTE* in, std::size_t pixelBytes, BYTE* out, int width) const {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!gdi::HasAvx2() || m_count == 0) return 0;
    int done = 0;
    // In pieces, so that the marks of pixels left to the list search stay small.
    constexpr int kPiece = 512;
    std::uint8_t listed[kPiece / 8];
    while (done < width) {
        const int n = std::min(kPiece, width - done);
        const BYTE* from = in + std::size_t(done) * pixelBytes;
        // width - done is how many pixels the row still has, so a piece before the last may read
        // beyond its own end and be mapped in full.
        const int mapped =
            pixelBytes == 3 ? MapRowAvx2<3>(m_cells.data(), m_packed.data(), from, out + done, n, width - done, listed)
                            : MapRowAvx2<4>(m_cells.data(), m_packed.data(), from, out + done, n, width - done, listed);
        // The marked pixels have more candidates than a record holds, so they are searched again
        // one by one. The inner loop ends after the highest marked lane.
        for (int k = 0; k < mapped / 8; ++k)
            for (int lane = 0; listed[k] >> lane; ++lane)
                if (listed[k] >> lane & 1) {
                    const BYTE* p = from + std::size_t(k * 8 + lane) * pixelBytes;
                    out[done + k * 8 + lane] = BYTE(NearestBuilt(DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0]));
                }
        done += mapped;
        if (mapped < n) break;
    }
    return done;
#else
    (void)in, (void)pixelBytes, (void)out, (void)width;
    return 0;
#endif
}

// ---------------------------------------------------------------------------

void NearestColourService::UsePalette(std::uint32_t paletteId) {
    if (m_havePalette && paletteId == m_paletteId) return;
    // Palettes never change after creation and ids are never reused.
    Display& d = display();
    Object* found = d.objects.find(paletteId);
    ColourSet set;
    // An id that is not a live palette leaves the set empty; MapRows writes nothing for a grid
    // made from it.
    if (found && found->kind == ObjectKind::Palette) {
        const auto& entries = std::get<PaletteObject>(found->data).entries;
        int count = int(std::min<std::size_t>(entries.size(), 256));
        bool standard = paletteId == d.stockPalette;
        // The stock palette's entries do not all sit at the slot of their own index, so
        // standardSlot translates them; in other palettes entry i is slot i.
        for (int i = 0; i < count; ++i) set.add(standard ? standardSlot(i) : i, rgbOf(entries[std::size_t(i)]));
    }
    m_paletteGrid.reset();  // made when first asked for: a table map needs only the set
    m_paletteSet = set;
    m_paletteId = paletteId;
    m_havePalette = true;
    // The map was made from the colours of the palette before.
    m_haveMap = false;
}

const ColourSet& NearestColourService::PaletteSet(std::uint32_t paletteId) {
    UsePalette(paletteId);
    return m_paletteSet;
}

// The grid lives until another palette is asked for or Reset runs, so the reference must not be
// kept across such a call.
NearestColourGrid& NearestColourService::PaletteGrid(std::uint32_t paletteId) {
    UsePalette(paletteId);
    if (!m_paletteGrid) m_paletteGrid = std::make_unique<NearestColourGrid>(m_paletteSet);
    return *m_paletteGrid;
}

// Gives for each entry of a colour table the palette slot it maps to, with k passed as the own
// index of the nearest-colour rule. The 256 searches are repeated only after a change of palette
// or table.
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
    // Realising a palette changes the display's table, so its contents are compared at each call;
    // an equal table keeps the grid.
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

// Destroys both grids as well, so references from PaletteGrid and DisplayGrid end here.
void NearestColourService::Reset() { *this = NearestColourService(); }

// ---------------------------------------------------------------------------

namespace {

constexpr int kCacheBits = 12;
constexpr std::size_t kCacheSize = std::size_t(1) << kCacheBits;

// A small direct-mapped cache of the colours seen last, one per thread.
struct ColourCache {
    DWORD keys[kCacheSize];
    BYTE slots[kCacheSize];
    DWORD last = 0xFFFFFFFF;
    BYTE lastSlot = 0;
    // Pixels are assembled from three bytes and never reach 0xFFFFFFFF, so an untouched key
    // matches none of them and its unset slot is not read. The same value in last marks that no
    // pixel has been seen.
    ColourCache() { std::fill(std::begin(keys), std::end(keys), 0xFFFFFFFF); }
};

// Pixels [x, end) of a row through the cache of colours seen; answers how
// many the cache did not hold.
template <std::size_t PixelBytes, class Nearest>
int MapThroughCache(Nearest& nearest, ColourCache& cache, const BYTE* in, BYTE* out, int x, int end) {
    int misses = 0;
    // in is moved on to pixel x while out is indexed from its start, so both must be passed as the
    // start of the same row.
    for (in += std::size_t(x) * PixelBytes; x < end; ++x, in += PixelBytes) {
        const DWORD rgb = DWORD(in[2]) << 16 | DWORD(in[1]) << 8 | in[0];
        if (rgb != cache.last) {
            // The top 12 bits of the product choose the entry: colour 1 gives 2531. Colours that
            // share an entry replace each other, which costs another search but no wrong slot,
            // since the full colour is compared.
            const std::size_t h = (rgb * 2654435761u) >> (32 - kCacheBits);
            if (cache.keys[h] != rgb) {
                cache.keys[h] = rgb;
                cache.slots[h] = BYTE(nearest(rgb));
                ++misses;
            }
            cache.last = rgb;
            cache.lastSlot = cache.slots[h];
        }
        out[x] = cache.lastSlot;
    }
    return misses;
}

// Target rows [first, end) of a MapRows job. Through a grid built whole,
// eight pixels at a time where the processor can, unless the colours repeat
// so much that the cache of colours seen answers most pixels sooner: the
// start of every 16th row goes through the cache and tells which way to go.
template <std::size_t PixelBytes, class Nearest>
void MapRowRange(Nearest&& nearest, const NearestColourGrid* built, ColourCache& cache, const BYTE* source,
                 std::size_t sourceStride, bool bottomUp, BYTE* target, std::size_t targetStride, int width,
                 int height, int first, int end) {
    constexpr int kProbe = 256;
    // Without a built grid this stays true, and whole rows go through the cache.
    bool cached = !built;
    for (int y = first; y < end; ++y) {
        const BYTE* in = source + std::size_t(bottomUp ? height - 1 - y : y) * sourceStride;
        BYTE* out = target + std::size_t(y) * targetStride;
        int x = 0;
        // Rows are counted from first, so the first row of a range decides before cached is used.
        // With 256 pixels probed, 63 misses keep the cache (252 < 256) and 64 do not. The probed
        // pixels are already written, and the rest of the row goes on from x.
        if (built && (y - first) % 16 == 0) {
            x = std::min(width, kProbe);
            // A miss costs about four pixels of the eight-at-a-time search.
            cached = MapThroughCache<PixelBytes>(nearest, cache, in, out, 0, x) * 4 < x;
        }
        if (!cached) x += built->MapRowBuilt(in + std::size_t(x) * PixelBytes, PixelBytes, out + x, width - x);
        // Also maps what MapRowBuilt left over: the whole rest of the row without AVX2, else the
        // few pixels at its end.
        MapThroughCache<PixelBytes>(nearest, cache, in, out, x, width);
    }
}

// Few pixels touch few cells, so a small image builds them on demand through grid.Nearest, on this
// thread alone because that changes the grid. From kWholeGridPixels on, the grid is completed
// first and then shared unchanged by the threads, each with a cache of its own.
template <std::size_t PixelBytes>
void MapRowsOf(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, bool bottomUp, BYTE* target,
               std::size_t targetStride, int width, int height) {
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (pixels < kWholeGridPixels) {
        auto cache = std::make_unique<ColourCache>();
        MapRowRange<PixelBytes>([&](DWORD rgb) { return grid.Nearest(rgb); }, nullptr, *cache, source, sourceStride,
                                bottomUp, target, targetStride, width, height, 0, height);
        return;
    }
    // No more parts than rows, so that each part has at least one.
    const unsigned parts = std::min(WorkerCount(pixels), unsigned(height));
    grid.BuildAll(parts);
    const NearestColourGrid& built = grid;
    RunParts(parts, [&](unsigned k) {
        ColourCache cache;
        // Ten rows in 4 parts begin at 0, 2, 5 and 7. The 64-bit product keeps height * k from
        // overflowing.
        const int first = int(std::int64_t(height) * k / parts), end = int(std::int64_t(height) * (k + 1) / parts);
        MapRowRange<PixelBytes>([&](DWORD rgb) { return built.NearestBuilt(rgb); }, &built, cache, source,
                                sourceStride, bottomUp, target, targetStride, width, height, first, end);
    });
}

}  // namespace

// Writes one slot byte per pixel. A pixel size other than 3 is taken as four bytes, the fourth
// ignored. With an empty grid, or a width or height of zero or less, the target is left untouched.
void MapRows(NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride, std::size_t pixelBytes,
             bool bottomUp, BYTE* target, std::size_t targetStride, int width, int height) {
    if (grid.Empty() || width <= 0 || height <= 0) return;
    if (pixelBytes == 3)
        MapRowsOf<3>(grid, source, sourceStride, bottomUp, target, targetStride, width, height);
    else
        MapRowsOf<4>(grid, source, sourceStride, bottomUp, target, targetStride, width, height);
}

// Does the same on the calling thread alone, for a grid that BuildAll has completed. The grid is
// only read, so several threads can use one grid for different target rows.
void MapRowsBuilt(const NearestColourGrid& grid, const BYTE* source, std::size_t sourceStride,
                  std::size_t pixelBytes, bool bottomUp, BYTE* target, std::size_t targetStride, int width,
                  int height) {
    if (grid.Empty() || width <= 0 || height <= 0) return;
    ColourCache cache;
    auto nearest = [&](DWORD rgb) { return grid.NearestBuilt(rgb); };
    if (pixelBytes == 3)
        MapRowRange<3>(nearest, &grid, cache, source, sourceStride, bottomUp, target, targetStride, width, height, 0,
                       height);
    else
        MapRowRange<4>(nearest, &grid, cache, source, sourceStride, bottomUp, target, targetStride, width, height, 0,
                       height);
}

}  // namespace gdi::detail

namespace gdi {

int NearestPaletteSlot(HPALETTE palette, DWORD rgb) {
    // Checked here because UsePalette returns early for the id it remembers, without looking it up
    // again.
    if (!detail::findPalette(palette.id)) return -1;
    return detail::nearestColours().PaletteGrid(palette.id).Nearest(rgb & 0xFFFFFFu);
}

}  // namespace gdi
