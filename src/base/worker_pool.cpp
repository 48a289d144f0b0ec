#include "base/worker_pool.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "base/thread.hpp"

namespace zimbrel::base {

// One idle thread, on its own stack: woken with a job, or not at all.
struct WorkerPool::Parked {
  std::condition_variable wake;
  std::optional<std::function<void()>> job;
};

Status WorkerPool::run(std::function<void()> job) {
  std::unique_lock guard(lock_);
  if (!parked_.empty()) {
    // The thread parked last is the one most likely still warm.
    Parked* p = parked_.back();
    parked_.pop_back();
    p->job = std::move(job);
    // Woken while the lock is held: once the thread can see its job it may run it, idle out
    // and leave, taking its record with it, so nothing of the record is touched after the
    // lock is let go.
    p->wake.notify_one();
    return {};
  }
  guard.unlock();
  try {
    return spawn_detached([this, first = std::move(job)]() mutable { serve(std::move(first)); });
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

void WorkerPool::serve(std::function<void()> first) {
  std::function<void()> job = std::move(first);
  Parked self;
  for (;;) {
    job();
    job = nullptr;
    std::unique_lock guard(lock_);
    try {
      parked_.push_back(&self);
    } catch (const std::bad_alloc&) {
      return;  // cannot park: the thread ends
    }
    if (!self.wake.wait_for(guard, idle_limit_, [&] { return self.job.has_value(); })) {
      // Idle for the whole limit and not handed anything: leave the pool.
      std::erase(parked_, &self);
      return;
    }
    job = std::move(*self.job);
    self.job.reset();
  }
}

std::size_t WorkerPool::idle() const {
  std::lock_guard guard(lock_);
  return parked_.size();
}

WorkerPool& worker_pool() {
  static WorkerPool* pool = new WorkerPool(pool_idle_limit);
  return *pool;
}

}  // namespace zimbrel::base
