#pragma once
// The bytes a block of the C library's allocator holds: what was asked for, or more.
#include <cstddef>

namespace zimbrel::base::os {

// The usable bytes of `block`, a live block of malloc.
std::size_t block_size(void* block) noexcept;

}  // namespace zimbrel::base::os
