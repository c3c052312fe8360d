#include "platform/graphics/Transpose.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/CpuFeatures.h"
#include "platform/graphics/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace gdi {

namespace {

// dst[j * dstStride + i] = src[i * srcStride + j] for i < rows, j < cols.
// Works in tiles of 64 x 64, each made of 16 x 16 blocks; the edges that do
// not fill a tile go block by block, those that do not fill a block byte by byte.
constexpr std::size_t kBlock = 16;

inline void TransposeBlock16(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride) {
#if defined(__SSE2__)
    // Interleave rows pairwise at 8, 16, 32 and 64 bits: after the fourth
    // step each register holds one column of the block.
    __m128i r[16];
    for (std::size_t k = 0; k < 16; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k * srcStride));
    __m128i s1[8][2];
    for (int p = 0; p < 8; ++p) {
        s1[p][0] = _mm_unpacklo_epi8(r[2 * p], r[2 * p + 1]);
        s1[p][1] = _mm_unpackhi_epi8(r[2 * p], r[2 * p + 1]);
    }
    __m128i s2[4][4];
    for (int q = 0; q < 4; ++q)
        for (int h = 0; h < 2; ++h) {
            s2[q][2 * h] = _mm_unpacklo_epi16(s1[2 * q][h], s1[2 * q + 1][h]);
            s2[q][2 * h + 1] = _mm_unpackhi_epi16(s1[2 * q][h], s1[2 * q + 1][h]);
        }
    __m128i s3[2][8];
    for (int o = 0; o < 2; ++o)
        for (int m = 0; m < 4; ++m) {
            s3[o][2 * m] = _mm_unpacklo_epi32(s2[2 * o][m], s2[2 * o + 1][m]);
            s3[o][2 * m + 1] = _mm_unpackhi_epi32(s2[2 * o][m], s2[2 * o + 1][m]);
        }
    for (std::size_t n = 0; n < 8; ++n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * n) * dstStride), _mm_unpacklo_epi64(s3[0][n], s3[1][n]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * n + 1) * dstStride),
                         _mm_unpackhi_epi64(s3[0][n], s3[1][n]));
    }
#else
    for (std::size_t j = 0; j < kBlock; ++j)
        for (std::size_t i = 0; i < kBlock; ++i) dst[j * dstStride + i] = src[i * srcStride + j];
#endif
}

// A whole tile goes through two small buffers, so that every source and
// destination line is touched once, in one go: with row lengths of a power
// of two, lines a row apart share a cache set and would evict each other.
constexpr std::size_t kTile = 64;

// out = in transposed, both kTile x kTile with rows of kTile bytes.
void TransposeInTile(const std::uint8_t* in, std::uint8_t* out) {
    for (std::size_t i = 0; i < kTile; i += kBlock)
        for (std::size_t j = 0; j < kTile; j += kBlock) TransposeBlock16(in + i * kTile + j, kTile, out + j * kTile + i, kTile);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same network on 32-byte registers: each holds a row of two blocks side
// by side, and the two lanes are transposed at once.
__attribute__((target("avx2"))) void TransposeInTileAvx2(const std::uint8_t* in, std::uint8_t* out) {
    for (std::size_t i = 0; i < kTile; i += kBlock)
        for (std::size_t j = 0; j < kTile; j += 2 * kBlock) {
            __m256i r[16];
            for (std::size_t k = 0; k < 16; ++k)
                r[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + (i + k) * kTile + j));
            __m256i s1[8][2];
            for (int p = 0; p < 8; ++p) {
                s1[p][0] = _mm256_unpacklo_epi8(r[2 * p], r[2 * p + 1]);
                s1[p][1] = _mm256_unpackhi_epi8(r[2 * p], r[2 * p + 1]);
            }
            __m256i s2[4][4];
            for (int q = 0; q < 4; ++q)
                for (int h = 0; h < 2; ++h) {
                    s2[q][2 * h] = _mm256_unpacklo_epi16(s1[2 * q][h], s1[2 * q + 1][h]);
                    s2[q][2 * h + 1] = _mm256_unpackhi_epi16(s1[2 * q][h], s1[2 * q + 1][h]);
                }
            __m256i s3[2][8];
            for (int o = 0; o < 2; ++o)
                for (int m = 0; m < 4; ++m) {
                    s3[o][2 * m] = _mm256_unpacklo_epi32(s2[2 * o][m], s2[2 * o + 1][m]);
                    s3[o][2 * m + 1] = _mm256_unpackhi_epi32(s2[2 * o][m], s2[2 * o + 1][m]);
                }
            for (std::size_t n = 0; n < 8; ++n) {
                const __m256i even = _mm256_unpacklo_epi64(s3[0][n], s3[1][n]);
                const __m256i odd = _mm256_unpackhi_epi64(s3[0][n], s3[1][n]);
                // Low lane: a column of the left block; high lane: of the right one.
                std::uint8_t* left = out + (j + 2 * n) * kTile + i;
                std::uint8_t* right = out + (j + kBlock + 2 * n) * kTile + i;
                _mm_store_si128(reinterpret_cast<__m128i*>(left), _mm256_castsi256_si128(even));
                _mm_store_si128(reinterpret_cast<__m128i*>(left + kTile), _mm256_castsi256_si128(odd));
                _mm_store_si128(reinterpret_cast<__m128i*>(right), _mm256_extracti128_si256(even, 1));
                _mm_store_si128(reinterpret_cast<__m128i*>(right + kTile), _mm256_extracti128_si256(odd, 1));
            }
        }
}

// A whole matrix of at most 16 bytes, rows contiguous on both sides (a
// whole tiny entry): one byte shuffle. The masked load and store touch
// only the matrix's own bytes, so nothing past it needs to be readable.
// A library of many tiny entries spent nearly a tenth of its load and
// save in the byte loop below.
struct SmallShuffles {
    alignas(16) std::uint8_t order[17][17][16];  // [rows][cols]: the source byte of each destination byte
};
constexpr SmallShuffles MakeSmallShuffles() {
    SmallShuffles s{};
    for (std::size_t rows = 1; rows <= 16; ++rows)
        for (std::size_t cols = 1; rows * cols <= 16; ++cols)
            for (std::size_t k = 0; k < 16; ++k)
                s.order[rows][cols][k] = k < rows * cols ? std::uint8_t(k % rows * cols + k / rows) : 0x80;
    return s;
}
constexpr SmallShuffles kSmallShuffles = MakeSmallShuffles();

__attribute__((target("avx512bw,avx512vl"))) void TransposeSmallAvx512(const std::uint8_t* src, std::uint8_t* dst,
                                                                       std::size_t rows, std::size_t cols) {
    const __mmask16 bytes = __mmask16((1u << (rows * cols)) - 1);
    const __m128i in = _mm_maskz_loadu_epi8(bytes, src);
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kSmallShuffles.order[rows][cols]));
    _mm_mask_storeu_epi8(dst, bytes, _mm_shuffle_epi8(in, order));
}

#endif

void TransposeWholeTile(const std::uint8_t* in, std::uint8_t* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (gdi::HasAvx2()) return TransposeInTileAvx2(in, out);
#endif
    TransposeInTile(in, out);
}

void TransposeTile(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
                   const std::uint8_t* map) {
    alignas(64) std::uint8_t in[kTile * kTile];
    alignas(64) std::uint8_t out[kTile * kTile];
    for (std::size_t r = 0; r < kTile; ++r) std::memcpy(in + r * kTile, src + r * srcStride, kTile);
    TransposeWholeTile(in, out);
    // The colour map goes over the tile while it is in the cache.
    if (map)
        for (std::size_t k = 0; k < kTile * kTile; ++k) out[k] = map[out[k]];
    for (std::size_t c = 0; c < kTile; ++c) std::memcpy(dst + c * dstStride, out + c * kTile, kTile);
}

}  // namespace

void TransposeBytes(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, std::size_t dstStride,
                    std::size_t rows, std::size_t cols, const std::uint8_t* map) {
    auto blockwise = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t i = i0; i < i1; i += kBlock)
            for (std::size_t j = j0; j < j1; j += kBlock) {
                std::uint8_t* out = dst + j * dstStride + i;
                TransposeBlock16(src + i * srcStride + j, srcStride, out, dstStride);
                if (map)
                    for (std::size_t r = 0; r < kBlock; ++r)
                        for (std::size_t c = 0; c < kBlock; ++c) out[r * dstStride + c] = map[out[r * dstStride + c]];
            }
    };
    auto bytewise = [&](std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) {
        for (std::size_t i = i0; i < i1; ++i)
            for (std::size_t j = j0; j < j1; ++j) {
                const std::uint8_t v = src[i * srcStride + j];
                dst[j * dstStride + i] = map ? map[v] : v;
            }
    };
#if defined(__x86_64__) && defined(__GNUC__)
    if (!map && rows * cols <= 16 && srcStride == cols && dstStride == rows && rows > 0 && cols > 0 && HasAvx512Bytes())
        return TransposeSmallAvx512(src, dst, rows, cols);
#endif
    if (rows < kBlock && cols < kBlock) {
        // A matrix smaller than a block (a whole small entry): nothing to set up, and the map tested once.
        for (std::size_t i = 0; i < rows; ++i) {
            const std::uint8_t* in = src + i * srcStride;
            std::uint8_t* out = dst + i;
            if (map)
                for (std::size_t j = 0; j < cols; ++j) out[j * dstStride] = map[in[j]];
            else
                for (std::size_t j = 0; j < cols; ++j) out[j * dstStride] = in[j];
        }
        return;
    }
    const std::size_t tileRows = rows - rows % kTile, tileCols = cols - cols % kTile;
    const std::size_t blockRows = rows - rows % kBlock, blockCols = cols - cols % kBlock;
    for (std::size_t i = 0; i < tileRows; i += kTile)
        for (std::size_t j = 0; j < tileCols; j += kTile)
            TransposeTile(src + i * srcStride + j, srcStride, dst + j * dstStride + i, dstStride, map);
    blockwise(0, tileRows, tileCols, blockCols);   // right of the tiles
    blockwise(tileRows, blockRows, 0, blockCols);  // below them
    bytewise(0, blockRows, blockCols, cols);       // right of the blocks
    bytewise(blockRows, rows, 0, cols);            // below them
}

void TransposeSquareInPlace(std::uint8_t* p, std::size_t n) {
    // A tile and its mirror image are both read into buffers, then each is
    // written transposed where the other was: no second matrix is needed.
    // What does not fill a tile is swapped byte by byte.
    const std::size_t tiles = n - n % kTile;
    const std::size_t bands = tiles / kTile;
    // Band b is the tiles (b, j) for j >= b with their mirror images: no two
    // bands touch the same bytes, so they go to threads, band b with band
    // bands - 1 - b so that every item holds the same number of tiles.
    auto band = [&](std::size_t b) {
        alignas(64) std::uint8_t a[kTile * kTile];
        alignas(64) std::uint8_t m[kTile * kTile];
        alignas(64) std::uint8_t out[kTile * kTile];
        auto load = [&](std::size_t i, std::size_t j, std::uint8_t* in) {
            for (std::size_t r = 0; r < kTile; ++r) std::memcpy(in + r * kTile, p + (i + r) * n + j, kTile);
        };
        auto store = [&](const std::uint8_t* in, std::size_t i, std::size_t j) {
            TransposeWholeTile(in, out);
            for (std::size_t r = 0; r < kTile; ++r) std::memcpy(p + (i + r) * n + j, out + r * kTile, kTile);
        };
        const std::size_t i = b * kTile;
        for (std::size_t j = i; j < tiles; j += kTile) {
            load(i, j, a);
            if (i != j) {
                load(j, i, m);
                store(m, i, j);
            }
            store(a, j, i);
        }
    };
    RunItems(WorkerCount(tiles * tiles), (bands + 1) / 2, [&](std::size_t b) {
        band(b);
        if (bands - 1 - b != b) band(bands - 1 - b);
    });
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = std::max(i + 1, tiles); j < n; ++j) std::swap(p[i * n + j], p[j * n + i]);
}

}  // namespace gdi
