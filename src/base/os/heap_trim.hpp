#pragma once
// Giving the allocator's free pages back to the system. glibc keeps what threads have freed in
// per-thread arenas, resident, so a burst of work would leave the process as large as its
// height; other systems' allocators return memory by themselves.

namespace zimbrel::base::os {

// Returns the free pages of every allocator arena to the system, where the allocator needs
// telling.
void trim_heap();

}  // namespace zimbrel::base::os
