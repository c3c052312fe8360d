// Where a device bitmap keeps its pixels: a few bytes inside the bitmap
// object itself, an allocation of its own, or a share of a block of pages
// that many bitmaps made together use.
//
// Fresh memory costs a page fault for every 4 KiB the first time it is
// written, which for a large library is most of a load. Storage of
// kBlockBytes or more, and the bitmaps a load makes together, therefore live
// in blocks mapped at once and marked for the kernel's huge pages where the
// system allows them: filling such a block takes a fault per 2 MiB.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Gdi.h"

namespace gdi::detail {

// The smallest block worth mapping on its own: one huge page.
inline constexpr std::size_t kBlockBytes = std::size_t(2) << 20;

struct PageBlock;

// One bitmap's pixel storage; not cleared unless asked.
class PixelStorage {
public:
    PixelStorage() = default;
    ~PixelStorage() { release(); }
    PixelStorage(PixelStorage&& other) noexcept { take(other); }
    PixelStorage(const PixelStorage& other) { *this = other; }
    PixelStorage& operator=(const PixelStorage& other);
    PixelStorage& operator=(PixelStorage&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    BYTE* data() { return m_where == Where::Inline ? m_inline : m_data; }
    const BYTE* data() const { return m_where == Where::Inline ? m_inline : m_data; }
    std::size_t size() const { return m_size; }
    // Room for count bytes (at most 1 GiB); what was there is not kept. Raises std::bad_alloc.
    void reset(std::size_t count);
    // The same for pixels about to be written in full: in block where they
    // fit, in a block of their own from kBlockBytes on, else as reset does.
    void reset(std::size_t count, PageBlock* block);
    void assign(std::size_t count, BYTE value);

private:
    enum class Where : std::uint8_t { Inline, Heap, Block };
    static constexpr std::size_t kInline = 16;

    bool share(PageBlock& block, std::size_t count);
    void release() noexcept;
    void take(PixelStorage& other) noexcept;

    BYTE* m_data = nullptr;
    std::uint32_t m_size = 0;
    Where m_where = Where::Inline;
    union {
        BYTE m_inline[kInline];  // Inline
        PageBlock* m_block;      // Block: the block m_data lies in
    };
};

// A block of fresh pages, carved out in order. The maker holds it while it
// carves; each storage sharing it holds it too, and the last one to go
// unmaps it. Made on one thread, released on any.
struct PageBlock {
    // A block of at least bytes (rounded up to whole huge pages); null when
    // the system has no memory for it.
    static PageBlock* Map(std::size_t bytes);
    void Hold() noexcept;
    void Release() noexcept;
    // count bytes, 16-byte aligned, or null when the rest is too small.
    BYTE* Carve(std::size_t count) noexcept;

private:
    PageBlock() = default;
    BYTE* base = nullptr;
    std::size_t length = 0;  // of the mapping
    std::size_t used = 0;
    std::atomic<std::size_t> holders{1};
};

}  // namespace gdi::detail
