#pragma once
// Giving the heap's free memory back once a burst of work is over: without it the daemon would
// stay as large as at the burst's height (the trim itself is the system's, in base/os).
#include <atomic>
#include <cstddef>

namespace zimbrel::base {

// Held by every piece of work a trigger starts while it runs (a command, and the window work it
// queues on the main thread). Once none is held, and none has been for a short quiet spell, a
// thread of its own trims the heap: what a burst took is given back once the burst is over, at
// the cost of one trim per quiet spell rather than one per command. Light work that never pauses
// that long (a show every 20 ms after a burst) has the trimmer look at the heap as a piece of it
// ends, at most once a second, and trim when much has been freed since the last trim; heavier
// work reuses what it frees until it pauses, and a daemon with no work never wakes the trimmer.
// Each copy is one more holder, so a copy can travel with work handed to another thread.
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
