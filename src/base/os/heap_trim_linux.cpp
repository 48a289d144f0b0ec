// glibc keeps what a thread frees in its arena, resident, until told to give it back; musl and
// other C libraries on Linux return free pages by themselves. The C library names itself in
// <features.h>, which must come before the test: the header below includes no C header.
#include <features.h>

#include "base/os/heap_trim.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zimbrel::base::os {

void trim_heap() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

void keep_heap_thresholds() {
#if defined(__GLIBC__)
  // glibc's starting values; naming either stops both from moving.
  constexpr int starting_threshold = 128 * 1024;
  (void)::mallopt(M_MMAP_THRESHOLD, starting_threshold);
  (void)::mallopt(M_TRIM_THRESHOLD, starting_threshold);
#endif
}

}  // namespace zimbrel::base::os
