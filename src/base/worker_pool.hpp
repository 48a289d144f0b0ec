#pragma once
// A pool of parked threads for short-lived work (commands): a job goes to an idle thread when one
// is parked, else to a new one; a thread that stays idle for the pool's limit ends. Its threads
// are started as base/thread.hpp starts every thread, and each runs one job at a time.
//
// Handing a job over must cost its caller little, since the control socket's one server thread
// hands over every command it accepts: jobs wait in a queue that never holds more jobs than there
// are idle threads to take them, the caller wakes a parked thread only when none is already on
// its way (or notifies the one whose wake is held, below), and each woken thread wakes the next
// ones for what is left. A thread that finishes its job takes a waiting one before it parks.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "base/error.hpp"

namespace zimbrel::base {

class WorkerPool {
 public:
  explicit WorkerPool(std::chrono::milliseconds idle_limit) : idle_limit_(idle_limit) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands `job` to a thread: on success it runs, or is about to, on a thread that runs nothing
  // else first. On failure (no thread could be started) nothing runs and the error is returned.
  // Safe from any thread. The pool must outlive its threads (the process-wide one is never
  // destroyed).
  //
  // With `Wake::held`, a parked thread called for the job is notified only at the caller's next
  // `wake_held`: a caller with urgent work right after the hand-over (the control socket's
  // replies) does that first, and the job waits those few microseconds. The job is handed over
  // all the same; the caller must call `wake_held` soon after. Only jobs handed over that way
  // ever wait for it: a `Wake::now` hand-over meanwhile (from any thread) notifies the held
  // thread itself, so that its job runs at once and the held ones with it.
  enum class Wake { now, held };
  Status run(std::function<void()> job, Wake wake = Wake::now);

  // Notifies the thread that a `Wake::held` hand-over called, if it is still held.
  void wake_held();

  // Threads parked now, those already woken for a job included (tests, benches).
  std::size_t idle() const;

 private:
  // One idle thread's wake-up.
  struct Parked {
    std::condition_variable wake;
    bool woken = false;  // set under the pool's lock when the thread is called for a job
  };
  void serve(std::function<void()> first);
  // Waits parked until woken for a job (or, at the end of the idle limit, until a job waits);
  // false when idle for the whole limit with no job waiting (or when the thread cannot park):
  // it then leaves.
  bool park(std::unique_lock<std::mutex>& guard, Parked*& self);
  // Wakes the thread parked last; the caller notifies it once the lock is let go.
  Parked* call_one();

  const std::chrono::milliseconds idle_limit_;
  mutable std::mutex lock_;                 // guards everything below
  std::deque<std::function<void()>> jobs_;  // handed over, not yet taken: never more than parked_ + waking_
  std::vector<Parked*> parked_;             // the idle threads not yet woken, the latest parked last
  std::size_t waking_ = 0;                  // threads woken and not yet back for a job
  // Woken by a `Wake::held` hand-over, not notified yet (and so counted in `waking_`). While one
  // is, every job waiting was handed over with `Wake::held`: a `Wake::now` hand-over notifies it.
  Parked* held_ = nullptr;
  // The parked threads' records, kept for good and reused: a thread is notified after the lock
  // is let go, when it may already have gone on, so its record must outlive it.
  std::deque<Parked> records_;
  std::vector<Parked*> spare_;  // records no thread holds
};

// How long a thread of the daemon's pool stays parked without work before it ends.
inline constexpr std::chrono::seconds pool_idle_limit{10};

// The daemon's pool: threads end after `pool_idle_limit` of idleness.
WorkerPool& worker_pool();

}  // namespace zimbrel::base
