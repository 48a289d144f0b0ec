#include "base/memory_trim.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "base/os/heap_trim.hpp"
#include "base/thread.hpp"

namespace zimbrel::base {

namespace {

// How long nothing may run before the heap is trimmed: long enough that a steady stream of
// commands pays one trim per pause, not one per command.
constexpr std::chrono::milliseconds quiet{100};

using Clock = std::chrono::steady_clock;

// The trimmer's state: a trim owed since the last time no work was held.
struct Trimmer {
  std::mutex lock;  // guards the three below
  std::condition_variable owed_changed;
  bool owed = false;
  bool started = false;
  Clock::time_point last_idle;

  // On its own thread: waits for a trim to be owed, then for a quiet spell, then trims.
  void serve() {
    std::unique_lock guard(lock);
    for (;;) {
      owed_changed.wait(guard, [&] { return owed; });
      while (Clock::now() < last_idle + quiet) owed_changed.wait_until(guard, last_idle + quiet);
      owed = false;
      if (HeapUse::running() != 0) continue;  // work began again: its own end owes the next trim
      guard.unlock();
      os::trim_heap();
      guard.lock();
    }
  }

  void went_idle() {
    std::lock_guard guard(lock);
    last_idle = Clock::now();
    // A trimmer that already owes a trim sees the later moment when its wait ends.
    if (owed) return;
    owed = true;
    if (!started) {
      try {
        started = static_cast<bool>(spawn_detached([this] { serve(); }));
      } catch (const std::bad_alloc&) {
      }
      if (!started) {
        owed = false;  // no thread for it: the next time work ends tries again
        return;
      }
    }
    owed_changed.notify_one();
  }
};

Trimmer& trimmer() {
  static Trimmer* t = new Trimmer();  // never destroyed: its thread lives for the process
  return *t;
}

}  // namespace

std::atomic<std::size_t> HeapUse::running_{0};

HeapUse::~HeapUse() {
  if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) trimmer().went_idle();
}

}  // namespace zimbrel::base
