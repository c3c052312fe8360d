// What the processor the program runs on can do, asked once.
#pragma once

namespace gdi {

// Whether the AVX2 paths may run; the build targets plain x86-64.
inline bool HasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return has;
#else
    return false;
#endif
}

// Whether the AVX-512 byte paths (masked loads and stores of bytes) may run.
inline bool HasAvx512Bytes() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace gdi
