#pragma once
// Giving the heap's free memory back to the system. glibc's allocator keeps what threads have
// freed in its arenas, resident: after a burst of commands the daemon would stay as large as
// at the burst's height. The glibc call lives here alone; with another C library `trim_heap`
// does nothing.
#include <atomic>
#include <cstddef>

namespace zimbrel::base {

// Returns the free pages of every allocator arena to the system.
void trim_heap();

// Held by every piece of work a trigger starts while it runs (a command, and the window work it
// queues on the main thread). Once none is held, and none has been for a short quiet spell, a
// thread of its own trims the heap: what a burst took is given back once the burst is over, at
// the cost of one trim per quiet spell rather than one per command. Each copy is one more
// holder, so a copy can travel with work handed to another thread.
class HeapUse {
 public:
  HeapUse() noexcept { running_.fetch_add(1, std::memory_order_relaxed); }
  HeapUse(const HeapUse&) noexcept : HeapUse() {}
  HeapUse& operator=(const HeapUse&) noexcept { return *this; }
  ~HeapUse();

  // Holders now (tests).
  static std::size_t running() noexcept { return running_.load(std::memory_order_relaxed); }

 private:
  static std::atomic<std::size_t> running_;
};

}  // namespace zimbrel::base
