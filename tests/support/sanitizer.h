// Whether this test program is built with a sanitizer that reserves shadow
// memory: terabytes of address space, so a test that limits a child's
// address space cannot run there.
#pragma once

namespace zebtest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerShadowMemory = true;
#else
inline constexpr bool kSanitizerShadowMemory = false;
#endif
#else
inline constexpr bool kSanitizerShadowMemory = false;
#endif

}  // namespace zebtest
