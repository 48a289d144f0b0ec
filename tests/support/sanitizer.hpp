#pragma once
// Whether this build runs on a sanitizer's allocator (AddressSanitizer, ThreadSanitizer),
// which keeps what is freed for itself: resident memory then says nothing about the C
// library's heap, and the tests that read it skip.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZIMBREL_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZIMBREL_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace zimbrel::test {

#if defined(ZIMBREL_TEST_SANITIZER_ALLOCATOR)
inline constexpr bool sanitizer_allocator = true;
#else
inline constexpr bool sanitizer_allocator = false;
#endif

}  // namespace zimbrel::test
