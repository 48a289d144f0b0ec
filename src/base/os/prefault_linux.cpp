// Linux populates a range of pages ready for writing with one madvise call (since 5.14; an
// older kernel refuses the advice and the pages fault in as usual).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "base/os/prefault.hpp"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace zimbrel::base::os {

void prefault_for_writing(void* begin, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(page - 1);
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace zimbrel::base::os
