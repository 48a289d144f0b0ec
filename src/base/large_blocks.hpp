#pragma once
// Large blocks kept for reuse until the heap is trimmed. The allocator gives every block of
// 128 KiB and more pages of their own, mapped when it is made and unmapped when it is freed, and
// gives back the free end of an arena past 128 KiB at each free (base/os/heap_trim.hpp keeps
// both thresholds there, so that the trim reaches everything): a large reply or copy of a table
// costs a fault per page, and system calls, each time it is made. Kept here once freed, the next
// block of its size class takes its pages as they are. The heap trim frees them all (the trimmer
// in base/memory_trim calls `release`), so what they hold goes back with the rest of a burst.
// The daemon's operator new and delete (app/heap_operators.cpp) send blocks this large here;
// nothing else needs to.
#include <cstddef>

namespace zimbrel::base::large_blocks {

// The smallest block that is kept: a reply's text grows through blocks from this size up, each
// freed when the next is made.
inline constexpr std::size_t smallest = std::size_t{16} << 10;
// The largest size class kept; larger blocks are made and freed as they come.
inline constexpr std::size_t largest = std::size_t{32} << 20;
// The most held at once, in size-class bytes: past it, a freed block is freed.
inline constexpr std::size_t most_kept = std::size_t{32} << 20;

// A block of at least `bytes` (`smallest` or more): a kept block of its size class when there
// is one, else a new block of the allocator as large as the class. Null when the allocator has
// none. Safe from any thread.
void* take(std::size_t bytes) noexcept;

// Keeps `block`, a block of the allocator of at least `smallest` usable bytes, for a later
// `take`; frees it when it is too large or the store is full. Safe from any thread.
void give(void* block) noexcept;

// Frees every kept block. Safe from any thread.
void release() noexcept;

// Size-class bytes kept now.
std::size_t kept() noexcept;

}  // namespace zimbrel::base::large_blocks
