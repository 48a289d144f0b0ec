#pragma once
// A window's show on its way to the main thread. Each show replaces what the window shows and
// resets it, so a show that a later one follows before it has run changes nothing a user can
// see: at most one show per window waits, and a later one takes its place (the last request
// wins). However fast shows come, what waits for the main thread is one show, not a queue.
#include <mutex>
#include <optional>
#include <utility>

#include "base/memory_trim.hpp"
#include "platform/platform.hpp"

namespace zimbrel::windows {

template <class Show>
class LatestShow {
 public:
  // `run` shows a show on the main thread.
  explicit LatestShow(void (*run)(Show&)) : run_(run) {}
  LatestShow(const LatestShow&) = delete;
  LatestShow& operator=(const LatestShow&) = delete;

  // Hands `show` to the main thread and returns at once: it takes the place of the show
  // waiting there, if one is, else it is queued on the main queue. Throws what posting to the
  // main queue throws (std::bad_alloc), with nothing left waiting. Safe from any thread; the
  // object must outlive the main queue's tasks (the windows' are never destroyed).
  void post(Show show) {
    std::lock_guard guard(lock_);
    const bool queued = waiting_.has_value();
    // The replaced show ends inside the assignment while the new one already holds the heap.
    waiting_ = Waiting{{}, std::move(show)};
    if (queued) return;
    try {
      platform::get().shell.post_main([this] { run_waiting(); });
    } catch (...) {
      waiting_.reset();
      throw;
    }
  }

 private:
  // Work in progress from the moment it waits until it has been shown; its own memory is
  // gone before it lets go of the heap (members end in reverse order).
  struct Waiting {
    base::HeapUse in_use;
    Show show;
  };

  // On the main thread: the show waiting now, if any. A show posted while this one runs waits
  // for a run of its own.
  void run_waiting() {
    std::optional<Waiting> next;
    {
      std::lock_guard guard(lock_);
      next.swap(waiting_);
    }
    if (next) run_(next->show);
  }

  void (*const run_)(Show&);
  std::mutex lock_;  // guards waiting_
  std::optional<Waiting> waiting_;
};

}  // namespace zimbrel::windows
