#pragma once
// Giving the allocator's free pages back to the system. glibc keeps what threads have freed in
// per-thread arenas, resident, so a burst of work would leave the process as large as its
// height; other systems' allocators return memory by themselves.
#include <cstddef>

namespace zimbrel::base::os {

// Returns the free pages of every allocator arena to the system, where the allocator needs
// telling.
void trim_heap();

// What a trim is decided on: the process's resident size and the bytes its allocator holds
// free (given back or not), in bytes; both 0 where the allocator needs no trim.
struct HeapFigures {
  std::size_t resident = 0;
  std::size_t free = 0;
};
HeapFigures heap_figures();

// Keeps the allocator's thresholds where they start, once, before any thread is made. glibc
// raises them each time a large block is freed, after which blocks that large come from the
// arenas, where the free end of a thread's arena is given back by no trim; kept, a large block
// has pages of its own, unmapped when it is freed.
void keep_heap_thresholds();

}  // namespace zimbrel::base::os
