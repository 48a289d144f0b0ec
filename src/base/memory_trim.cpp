#include "base/memory_trim.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zimbrel::base {

std::atomic<std::size_t> HeapUse::running_{0};

void trim_heap() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

HeapUse::~HeapUse() {
  if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) trim_heap();
}

}  // namespace zimbrel::base
