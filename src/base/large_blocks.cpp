#include "base/large_blocks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <new>

#include "base/os/block_size.hpp"

namespace zimbrel::base::large_blocks {

namespace {

// Size class k holds blocks of at least 2^k usable bytes, from `smallest` to `largest`.
constexpr int first_class = std::countr_zero(smallest);
constexpr int last_class = std::countr_zero(largest);
static_assert(std::has_single_bit(smallest) && std::has_single_bit(largest) && smallest <= largest);

// A kept block's first bytes link it to the next of its class.
struct Kept {
  Kept* next;
};

struct Store {
  std::mutex lock;  // guards the two below
  std::array<Kept*, last_class - first_class + 1> classes{};
  std::size_t bytes = 0;
};

// Constant-initialized: operator new may come here before any constructor of the program has
// run, and after the last destructor.
constinit Store store;

}  // namespace

void* take(std::size_t bytes) noexcept {
  if (bytes > largest) return std::malloc(bytes);
  const int k = std::max(first_class, static_cast<int>(std::bit_width(bytes - 1)));
  Store& s = store;
  {
    std::lock_guard guard(s.lock);
    if (Kept* block = s.classes[static_cast<std::size_t>(k - first_class)]) {
      s.classes[static_cast<std::size_t>(k - first_class)] = block->next;
      s.bytes -= std::size_t{1} << k;
      return block;
    }
  }
  return std::malloc(std::size_t{1} << k);
}

void give(void* block) noexcept {
  const std::size_t usable = os::block_size(block);
  const int k = static_cast<int>(std::bit_width(usable)) - 1;  // 2^k <= usable
  if (k < first_class || k > last_class) {
    std::free(block);
    return;
  }
  const std::size_t size = std::size_t{1} << k;
  Store& s = store;
  {
    std::lock_guard guard(s.lock);
    if (s.bytes + size <= most_kept) {
      Kept*& head = s.classes[static_cast<std::size_t>(k - first_class)];
      head = new (block) Kept{head};
      s.bytes += size;
      return;
    }
  }
  std::free(block);
}

void release() noexcept {
  Store& s = store;
  decltype(s.classes) all;
  {
    std::lock_guard guard(s.lock);
    all = s.classes;
    s.classes.fill(nullptr);
    s.bytes = 0;
  }
  for (Kept* block : all) {
    while (block != nullptr) {
      Kept* next = block->next;
      std::free(block);
      block = next;
    }
  }
}

std::size_t kept() noexcept {
  Store& s = store;
  std::lock_guard guard(s.lock);
  return s.bytes;
}

}  // namespace zimbrel::base::large_blocks
