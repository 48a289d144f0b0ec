// The daemon's operator new and delete: blocks of `large_blocks::smallest` bytes and more pass
// through the store of large blocks (base/large_blocks.hpp), kept for reuse until the heap is
// trimmed; smaller ones are the C library's malloc and free, as without them. Built into the
// daemon's program alone, and only over glibc: a sanitizer's own operators stay in place (it
// checks every block), and other systems' allocators keep large blocks by themselves.
#include <features.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZIMBREL_SANITIZER_OPERATORS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZIMBREL_SANITIZER_OPERATORS 1
#endif
#endif

#if defined(__GLIBC__) && !defined(ZIMBREL_SANITIZER_OPERATORS)

#include <cstdlib>
#include <new>

#include "base/large_blocks.hpp"
#include "base/os/block_size.hpp"

namespace {

namespace large = zimbrel::base::large_blocks;

void* allocate(std::size_t bytes) noexcept {
  return bytes >= large::smallest ? large::take(bytes) : std::malloc(bytes == 0 ? 1 : bytes);
}

// As the standard's operator new: the new-handler is called until the block comes, or
// std::bad_alloc is thrown when there is none.
void* allocate_or_throw(std::size_t bytes) {
  for (;;) {
    if (void* p = allocate(bytes)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_or_null(std::size_t bytes) noexcept {
  try {
    return allocate_or_throw(bytes);
  } catch (...) {
    return nullptr;
  }
}

// A block of `bytes` as asked for, or 0 when the size is not known.
void deallocate(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes == 0) bytes = zimbrel::base::os::block_size(block);
  if (bytes >= large::smallest) {
    large::give(block);
  } else {
    std::free(block);
  }
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate_or_throw(bytes); }
void* operator new[](std::size_t bytes) { return allocate_or_throw(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate_or_null(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate_or_null(bytes); }

void operator delete(void* block) noexcept { deallocate(block, 0); }
void operator delete[](void* block) noexcept { deallocate(block, 0); }
void operator delete(void* block, std::size_t bytes) noexcept { deallocate(block, bytes); }
void operator delete[](void* block, std::size_t bytes) noexcept { deallocate(block, bytes); }
void operator delete(void* block, const std::nothrow_t&) noexcept { deallocate(block, 0); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { deallocate(block, 0); }

#endif
