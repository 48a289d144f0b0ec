// macOS names the usable size malloc_size; FreeBSD's allocator answers malloc_usable_size.
#include "base/os/block_size.hpp"

#if defined(__APPLE__)
#include <malloc/malloc.h>
#else
#include <malloc_np.h>
#endif

namespace zimbrel::base::os {

#if defined(__APPLE__)
std::size_t block_size(void* block) noexcept { return ::malloc_size(block); }
#else
std::size_t block_size(void* block) noexcept { return ::malloc_usable_size(block); }
#endif

}  // namespace zimbrel::base::os
