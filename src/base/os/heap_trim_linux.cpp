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

}  // namespace zimbrel::base::os
