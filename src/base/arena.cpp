#include "base/arena.hpp"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "base/never_destroyed.hpp"

namespace zimbrel::base {

struct Arena::Block {
  std::size_t size;                 // usable bytes after the header
  std::atomic<std::size_t> offset;  // bump position
  Block* next_all;                  // list of every block, for the destructor
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {
constexpr std::size_t block_bytes = std::size_t{1} << 20;  // the block size for ordinary requests
}

Arena::~Arena() {
  Block* b = all_.load();
  while (b != nullptr) {
    Block* next = b->next_all;
    ::munmap(b, sizeof(Block) + b->size);
    b = next;
  }
}

void* Arena::do_allocate(std::size_t bytes, std::size_t align) {
  if (bytes == 0) bytes = 1;
  for (;;) {
    Block* b = current_.load(std::memory_order_acquire);
    if (b != nullptr) {
      std::size_t want = bytes + align - 1;
      std::size_t start = b->offset.fetch_add(want, std::memory_order_relaxed);
      if (start + want <= b->size) {
        auto addr = reinterpret_cast<std::uintptr_t>(b->data() + start);
        addr = (addr + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
        used_.fetch_add(want, std::memory_order_relaxed);
        return reinterpret_cast<void*>(addr);
      }
    }
    // The current block is full (or there is none): map a new one large enough and try to
    // make it current. A loser of the race keeps its block for itself.
    std::size_t need = bytes + align + sizeof(Block);
    std::size_t size = need > block_bytes ? need : block_bytes;
    void* mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw std::bad_alloc();
    Block* nb = new (mem) Block{size - sizeof(Block), {0}, nullptr};
    Block* head = all_.load(std::memory_order_relaxed);
    do {
      nb->next_all = head;
    } while (!all_.compare_exchange_weak(head, nb, std::memory_order_release, std::memory_order_relaxed));
    if (need > block_bytes) {
      // A large request gets a block of its own that never becomes current.
      auto addr = reinterpret_cast<std::uintptr_t>(nb->data());
      addr = (addr + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
      nb->offset.store(nb->size, std::memory_order_relaxed);
      used_.fetch_add(bytes + align, std::memory_order_relaxed);
      return reinterpret_cast<void*>(addr);
    }
    current_.compare_exchange_strong(b, nb, std::memory_order_acq_rel);
  }
}

std::string_view Arena::dup(std::string_view text) {
  auto* p = static_cast<char*>(allocate(text.size() + 1, 1));
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return {p, text.size()};
}

Arena& arena() {
  static NeverDestroyed<Arena> a;  // tables live for the process
  return *a;
}

}  // namespace zimbrel::base
