// What the processor the program runs on can do, asked once.
#pragma once

// The C library's header is C as GCC reads it: Clang's C++ has no _Bool.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace gdi {

// Where the C library answers from what it found at start-up, it is asked:
// the compiler's own check asks the processor again in every process, and
// in a virtual machine each of its questions costs a trip to the host (about
// 0.05 ms on every start here).
#if defined(CPU_FEATURE_ACTIVE)
#define ZEB_CPU_HAS(feature, name) CPU_FEATURE_ACTIVE(feature)
#elif defined(__x86_64__) && defined(__GNUC__)
#define ZEB_CPU_HAS(feature, name) (__builtin_cpu_init(), __builtin_cpu_supports(name))
#else
#define ZEB_CPU_HAS(feature, name) false
#endif

// Whether the AVX2 paths may run; the build targets plain x86-64.
inline bool HasAvx2() {
    static const bool has = ZEB_CPU_HAS(AVX2, "avx2");
    return has;
}

// Whether the AVX-512 byte paths (masked loads and stores of bytes) may run.
inline bool HasAvx512Bytes() {
    static const bool has = ZEB_CPU_HAS(AVX512BW, "avx512bw") && ZEB_CPU_HAS(AVX512VL, "avx512vl");
    return has;
}

#undef ZEB_CPU_HAS

}  // namespace gdi
