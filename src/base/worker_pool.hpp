#pragma once
// A pool of parked threads for short-lived work (commands, control-socket connections): a job
// goes to an idle thread when one is parked, else to a new one; a thread that stays idle for
// the pool's limit ends. Its threads are started as base/thread.hpp starts every thread, and
// each runs one job at a time.
#include <chrono>
#include <condition_variable>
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

  // Hands `job` to a thread: on success it runs, or is about to, on a thread of its own. On
  // failure (no thread could be started) nothing runs and the error is returned. Safe from any
  // thread. The pool must outlive its threads (the process-wide one is never destroyed).
  Status run(std::function<void()> job);

  // Threads parked now (tests, benches).
  std::size_t idle() const;

 private:
  struct Parked;
  void serve(std::function<void()> first);

  const std::chrono::milliseconds idle_limit_;
  mutable std::mutex lock_;      // guards `parked_` and the jobs handed to them
  std::vector<Parked*> parked_;  // the idle threads, the latest parked last
};

// How long a thread of the daemon's pool stays parked without work before it ends.
inline constexpr std::chrono::seconds pool_idle_limit{10};

// The daemon's pool: threads end after `pool_idle_limit` of idleness.
WorkerPool& worker_pool();

}  // namespace zimbrel::base
