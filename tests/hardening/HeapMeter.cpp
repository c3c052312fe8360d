/*
 * Replaces the global new and delete so that tests can measure the bytes in use and make one
 * chosen allocation fail. The forms defined here all go through Allocate and Release, while Meter
 * and FailOnce switch the shared counters and flags on for their own lifetime. That state is
 * single and unsynchronised, so use one object of each class at a time, on one thread.
 */
#include "tests/hardening/HeapMeter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Every block carries its size in front of it, so that delete can count it
// off; the header keeps the alignment new promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

bool metering = false;
std::size_t live = 0;
std::size_t peak = 0;
bool failing = false;
std::size_t allowedBeforeFailure = 0;
bool failed = false;

void* Allocate(std::size_t size) {
    if (failing && !failed) {
        // With 2 allowed, two allocations succeed and the third throws; later ones succeed again,
        // so the code handling the failure can allocate.
        if (allowedBeforeFailure == 0) {
            failed = true;
            throw std::bad_alloc();
        }
        --allowedBeforeFailure;
    }
    // Otherwise the sum below could wrap round to a tiny block.
    if (size > SIZE_MAX - kHeader) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    if (metering) {
        live += size;
        if (live > peak) peak = live;
    }
    return block + kHeader;
}

void Release(void* pointer) noexcept {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    const std::size_t size = *reinterpret_cast<std::size_t*>(block);
    // A block allocated before metering began was never counted, so the total stops at 0 instead
    // of wrapping.
    if (metering) live = size > live ? 0 : live - size;
    std::free(block);
}

}  // namespace

namespace heap {

Meter::Meter() {
    live = 0;
    peak = 0;
    metering = true;
}
Meter::~Meter() { metering = false; }
std::size_t Meter::Peak() const { return peak; }

FailOnce::FailOnce(std::size_t allowed) {
    allowedBeforeFailure = allowed;
    failed = false;
    failing = true;
}
FailOnce::~FailOnce() { failing = false; }
bool FailOnce::Failed() const { return failed; }

}  // namespace heap

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The catch turns a failure, forced or real, into null; escaping a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
