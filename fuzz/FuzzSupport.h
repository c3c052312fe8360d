// Helpers shared by the fuzz targets: a failing check that libFuzzer reports
// as a crash, a meter of the memory one input makes the program take, and
// message boxes answered silently.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/framework/Prompt.h"
#include "platform/graphics/NearestColour.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::fuzz::Fail(__FILE__, __LINE__, #condition))

// The display's nearest-colour grid for a palette: one record per colour cell,
// made once whatever the image (its candidate lists stay far below this).
constexpr std::size_t kColourGridBytes =
    std::size_t(gdi::detail::NearestColourGrid::kCells) * sizeof(std::uint32_t) + 512 * 1024;

// The most heap bytes that were live at once between Start and Stop, counted
// from the sanitizer allocator's hooks (so the sanitizers' own bookkeeping
// is not included). Large conversions hand rows to worker threads, so the
// counts are atomic.
class AllocationMeter {
public:
    static void Start() {
        Install();
        s_live = 0;
        s_peak = 0;
        s_on = true;
    }
    static std::size_t Stop() {
        s_on = false;
        return s_peak;
    }

private:
    static void Install() {
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
            return true;
        }();
        (void)installed;
    }
    static void OnMalloc(const volatile void*, std::size_t size) {
        if (!s_on) return;
        const std::size_t live = s_live += size;
        std::size_t peak = s_peak;
        while (live > peak && !s_peak.compare_exchange_weak(peak, live)) {
        }
    }
    static void OnFree(const volatile void* pointer) {
        if (!s_on || !pointer) return;
        const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(pointer));
        // Blocks taken before Start may be freed inside the window.
        std::size_t live = s_live;
        while (!s_live.compare_exchange_weak(live, size > live ? 0 : live - size)) {
        }
    }
    static inline std::atomic<bool> s_on = false;
    static inline std::atomic<std::size_t> s_live = 0;
    static inline std::atomic<std::size_t> s_peak = 0;
};

// Every message box is answered OK; the last text and the count are kept so
// that a target can check that a failure was reported, once.
struct Prompts {
    static void Install() {
        static const bool installed = [] {
            SetMessageBoxHandler([](const CString& text, UINT) {
                last = text;
                ++count;
                return IDOK;
            });
            return true;
        }();
        (void)installed;
        count = 0;
        last.clear();
    }
    static inline CString last;
    static inline int count = 0;
};

}  // namespace fuzz
