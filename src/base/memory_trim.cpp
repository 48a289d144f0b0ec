#include "base/memory_trim.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "base/background_thread.hpp"
#include "base/never_destroyed.hpp"
#include "base/os/heap_trim.hpp"

namespace zimbrel::base {

namespace {

using Clock = std::chrono::steady_clock;

// How long nothing may run before the heap is trimmed: long enough that a steady stream of
// commands pays one trim per pause, not one per command.
constexpr std::chrono::milliseconds quiet{100};

// While light work goes on without such a pause (a trickle of commands after a burst, which
// would otherwise keep what the burst freed), the end of a piece of work that leaves at most
// `light` others running has the heap looked at, at most once every `look_every`, and trimmed
// when `much` has been freed since the last trim. Heavier work is left to reuse what it frees.
constexpr std::size_t light = 2;
constexpr std::chrono::seconds look_every{1};
constexpr std::size_t much = std::size_t{8} << 20;

// The trimmer's state: a trim owed since the last time no work was held, and a look owed while
// work goes on.
struct Trimmer {
  BackgroundThread thread{[this] { serve(); }};
  std::mutex lock;  // guards the three below, and the writes of `next_look`
  std::condition_variable changed;
  bool owed = false;
  bool look_owed = false;
  Clock::time_point last_idle;
  // The earliest moment for the next look (a count of the clock), read without the lock by
  // every end of work.
  std::atomic<Clock::rep> next_look{0};
  // The heap's figures at their lowest since the last trim (the trimmer's thread alone); before
  // the first trim, nothing, so that a first look trims whatever much is free.
  os::HeapFigures low;

  // On its own thread: waits for a trim to be owed, then for a quiet spell, then trims; looks
  // at the heap when a look is owed.
  void serve() {
    std::unique_lock guard(lock);
    for (;;) {
      changed.wait(guard, [&] { return owed || look_owed; });
      if (look_owed) {
        look_owed = false;
        guard.unlock();
        look();
        guard.lock();
        continue;
      }
      if (Clock::now() < last_idle + quiet) {
        changed.wait_until(guard, last_idle + quiet);
        continue;  // the quiet spell may have been broken, or a look asked for
      }
      owed = false;
      if (HeapUse::running() != 0) continue;  // work began again: its own end owes the next trim
      guard.unlock();
      trim();
      guard.lock();
    }
  }

  void trim() {
    os::trim_heap();
    low = os::heap_figures();
  }

  // Trims when much has been freed since the last trim: free bytes risen by much over their
  // low, or the process grown by much over its own while as much is free (taken again from what
  // was free, and freed again, between two looks).
  void look() {
    const os::HeapFigures now = os::heap_figures();
    const bool freed = now.free >= low.free + much;
    const bool grown = now.resident >= low.resident + much && now.free >= much;
    if (freed || grown) {
      trim();
      return;
    }
    low = {std::min(low.resident, now.resident), std::min(low.free, now.free)};
  }

  // A piece of work has ended, leaving `left` held.
  void ended(std::size_t left) {
    if (left > light) return;  // heavier work reuses what it frees
    const bool last = left == 0;
    const Clock::time_point now = Clock::now();
    const auto due = [&] { return now.time_since_epoch().count() >= next_look.load(std::memory_order_relaxed); };
    const bool look_due = due();
    if (!last && !look_due) return;
    std::unique_lock guard(lock);
    bool wake = false;
    if (look_due && due()) {  // not taken by another end meanwhile
      next_look.store((now + look_every).time_since_epoch().count(), std::memory_order_relaxed);
      wake = !look_owed;
      look_owed = true;
    }
    if (last) {
      last_idle = now;
      // A trimmer that already owes a trim sees the later moment when its wait ends.
      wake = wake || !owed;
      owed = true;
    }
    if (!wake) return;
    guard.unlock();
    if (thread.start()) {
      changed.notify_one();
      return;
    }
    guard.lock();
    owed = look_owed = false;  // no thread for it: the next time work ends tries again
  }
};

Trimmer& trimmer() {
  static NeverDestroyed<Trimmer> t;  // its thread lives for the process
  return *t;
}

}  // namespace

std::atomic<std::size_t> HeapUse::running_{0};

HeapUse::~HeapUse() { trimmer().ended(running_.fetch_sub(1, std::memory_order_acq_rel) - 1); }

}  // namespace zimbrel::base
