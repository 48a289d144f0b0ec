// glibc and musl both answer malloc_usable_size.
#include <malloc.h>

#include "base/os/block_size.hpp"

namespace zimbrel::base::os {

std::size_t block_size(void* block) noexcept { return ::malloc_usable_size(block); }

}  // namespace zimbrel::base::os
