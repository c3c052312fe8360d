#include "platform/graphics/PixelStorage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace gdi::detail {

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kAlignment = 16;  // as the heap's

}  // namespace

PixelStorage& PixelStorage::operator=(const PixelStorage& other) {
    if (this != &other) {
        PixelStorage copy;
        copy.reset(other.m_size);
        std::copy_n(other.data(), other.m_size, copy.data());
        *this = std::move(copy);
    }
    return *this;
}

void PixelStorage::reset(std::size_t count) {
    if (count <= kInline) {
        release();
        m_where = Where::Inline;
    } else {
        BYTE* made = std::allocator<BYTE>().allocate(count);
        release();
        m_data = made;
        m_where = Where::Heap;
    }
    m_size = std::uint32_t(count);
}

void PixelStorage::reset(std::size_t count, PageBlock* block) {
    if (count > kInline && block && share(*block, count)) return;
    if (count >= kBlockBytes) {
        if (PageBlock* own = PageBlock::Map(count)) {
            share(*own, count);
            own->Release();  // the storage is its only holder now
            return;
        }
    }
    reset(count);
}

void PixelStorage::assign(std::size_t count, BYTE value) {
    reset(count);
    std::fill_n(data(), count, value);
}

bool PixelStorage::share(PageBlock& block, std::size_t count) {
    BYTE* made = block.Carve(count);
    if (!made) return false;
    block.Hold();
    release();
    m_data = made;
    m_size = std::uint32_t(count);
    m_where = Where::Block;
    m_block = &block;
    return true;
}

void PixelStorage::release() noexcept {
    if (m_where == Where::Heap) std::allocator<BYTE>().deallocate(m_data, m_size);
    else if (m_where == Where::Block) m_block->Release();
    m_where = Where::Inline;
    m_size = 0;
}

void PixelStorage::take(PixelStorage& other) noexcept {
    m_data = other.m_data;
    m_size = other.m_size;
    m_where = other.m_where;
    std::memcpy(m_inline, other.m_inline, kInline);  // the block pointer too
    other.m_where = Where::Inline;
    other.m_size = 0;
}

// The mapping starts on a huge-page boundary, so that every whole 2 MiB of
// it can be a huge page; the tail past the last boundary stays small pages.
PageBlock* PageBlock::Map(std::size_t bytes) {
    const std::size_t length = (std::max<std::size_t>(bytes, 1) + kPageBytes - 1) / kPageBytes * kPageBytes;
    auto block = std::unique_ptr<PageBlock>(new (std::nothrow) PageBlock);
    if (!block) return nullptr;
    const std::size_t slack = length >= kBlockBytes ? kBlockBytes - kPageBytes : 0;
    void* mapped = ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* base = static_cast<BYTE*>(mapped);
    if (slack > 0) {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base);
        const std::size_t head = (kBlockBytes - at % kBlockBytes) % kBlockBytes;
        if (head > 0) ::munmap(base, head);
        if (slack - head > 0) ::munmap(base + head + length, slack - head);
        base += head;
        // Refused where the system has no huge pages: small pages then, as before.
        ::madvise(base, length, MADV_HUGEPAGE);
    }
    block->base = base;
    block->length = length;
    return block.release();  // held by its maker from here, and by every storage sharing it
}

void PageBlock::Hold() noexcept { holders.fetch_add(1, std::memory_order_relaxed); }

void PageBlock::Release() noexcept {
    if (holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    ::munmap(base, length);
    delete this;
}

BYTE* PageBlock::Carve(std::size_t count) noexcept {
    if (count > length - used) return nullptr;
    BYTE* at = base + used;
    used = std::min(length, (used + count + kAlignment - 1) / kAlignment * kAlignment);
    return at;
}

}  // namespace gdi::detail
