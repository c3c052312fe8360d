// The byte transposition against its definition, for the shapes of tiny
// entries that take a path of their own: whole matrices of at most 16 bytes.
#include "platform/graphics/Transpose.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gdi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two pages, the second one neither readable nor writable: a matrix placed
// against it shows any byte touched past the matrix's end as a crash.
class GuardedPage {
public:
    GuardedPage() {
        m_page = std::size_t(::sysconf(_SC_PAGESIZE));
        void* mapped = ::mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        m_base = static_cast<std::uint8_t*>(mapped);
        ::mprotect(m_base + m_page, m_page, PROT_NONE);
    }
    ~GuardedPage() {
        if (m_base) ::munmap(m_base, 2 * m_page);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    bool ok() const { return m_base != nullptr; }
    // The last count bytes before the guard.
    std::uint8_t* last(std::size_t count) { return m_base + m_page - count; }
    std::uint8_t* page() { return m_base; }
    std::size_t size() const { return m_page; }

private:
    std::uint8_t* m_base = nullptr;
    std::size_t m_page = 0;
};

Bytes Definition(const Bytes& src, std::size_t srcStride, std::size_t dstStride, std::size_t rows, std::size_t cols,
                 std::size_t dstSize, const std::uint8_t* map) {
    Bytes dst(dstSize, 0xEE);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j) {
            const std::uint8_t v = src[i * srcStride + j];
            dst[j * dstStride + i] = map ? map[v] : v;
        }
    return dst;
}

// Every shape of at most 16 bytes, packed and padded, with and without a
// colour map: the bytes written are the definition's, and none other is.
TEST(TransposeBytes, SmallMatricesMatchTheDefinition) {
    std::uint8_t map[256];
    for (int k = 0; k < 256; ++k) map[k] = std::uint8_t(255 - k);
    for (std::size_t rows = 1; rows <= 17; ++rows)
        for (std::size_t cols = 1; cols <= 17 && rows * cols <= 34; ++cols)
            for (std::size_t pad : {0u, 3u})
                for (const std::uint8_t* m : {static_cast<const std::uint8_t*>(nullptr), static_cast<const std::uint8_t*>(map)}) {
                    const std::size_t srcStride = cols + pad, dstStride = rows + pad;
                    Bytes src(rows * srcStride);
                    for (std::size_t k = 0; k < src.size(); ++k) src[k] = std::uint8_t(k * 37 + 11);
                    const std::size_t dstSize = cols * dstStride + 8;  // bytes past the matrix must stay
                    Bytes dst(dstSize, 0xEE);
                    TransposeBytes(src.data(), srcStride, dst.data(), dstStride, rows, cols, m);
                    ASSERT_EQ(dst, Definition(src, srcStride, dstStride, rows, cols, dstSize, m))
                        << rows << " x " << cols << ", padding " << pad << (m ? ", mapped" : "");
                }
}

// A tiny entry's bytes may end where readable memory ends, on both sides.
TEST(TransposeBytes, SmallMatricesTouchNothingPastTheirBytes) {
    GuardedPage in, out;
    ASSERT_TRUE(in.ok() && out.ok());
    for (std::size_t rows = 1; rows <= 16; ++rows)
        for (std::size_t cols = 1; rows * cols <= 16; ++cols) {
            const std::size_t n = rows * cols;
            std::uint8_t* src = in.last(n);
            for (std::size_t k = 0; k < n; ++k) src[k] = std::uint8_t(k + 1);
            std::uint8_t* dst = out.last(n);
            std::memset(out.page(), 0xEE, out.size());
            TransposeBytes(src, cols, dst, rows, rows, cols);
            const Bytes source(src, src + n);
            const Bytes expected = Definition(source, cols, rows, rows, cols, n, nullptr);
            ASSERT_EQ(Bytes(dst, dst + n), expected) << rows << " x " << cols;
            ASSERT_EQ(dst[-1], 0xEE) << rows << " x " << cols;
        }
}

}  // namespace
}  // namespace gdi
