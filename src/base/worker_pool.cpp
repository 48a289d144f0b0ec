#include "base/worker_pool.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "base/never_destroyed.hpp"
#include "base/thread.hpp"

namespace zimbrel::base {

WorkerPool::Parked* WorkerPool::call_one() {
  Parked* p = parked_.back();  // the thread parked last is the one most likely still warm
  parked_.pop_back();
  p->woken = true;
  ++waking_;
  return p;
}

Status WorkerPool::run(std::function<void()> job, Wake wake) {
  std::unique_lock guard(lock_);
  if (jobs_.size() < parked_.size() + waking_) {  // an idle thread is free for it
    try {
      jobs_.push_back(std::move(job));
    } catch (const std::bad_alloc&) {
      return fail(Error::OutOfMemory);
    }
    // A job that wants a thread now never waits for a held wake: the thread held is notified
    // now, and is then on its way like any other.
    Parked* released = wake == Wake::now ? std::exchange(held_, nullptr) : nullptr;
    // A thread already on its way takes this job or wakes another for it. (One held is enough
    // for the jobs of a held wake: while it is, the thread is counted as on its way.)
    Parked* called = waking_ == 0 ? call_one() : nullptr;
    if (called != nullptr && wake == Wake::held) {
      held_ = called;
      called = nullptr;
    }
    guard.unlock();
    if (released != nullptr) released->wake.notify_one();
    if (called != nullptr) called->wake.notify_one();
    return {};
  }
  guard.unlock();
  try {
    return spawn_detached([this, first = std::move(job)]() mutable { serve(std::move(first)); });
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

void WorkerPool::wake_held() {
  std::unique_lock guard(lock_);
  Parked* called = std::exchange(held_, nullptr);
  guard.unlock();
  if (called != nullptr) called->wake.notify_one();
}

bool WorkerPool::park(std::unique_lock<std::mutex>& guard, Parked*& self) {
  try {
    if (self == nullptr) {
      if (spare_.empty()) {
        self = &records_.emplace_back();
      } else {
        self = spare_.back();
        spare_.pop_back();
      }
    }
    parked_.push_back(self);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + idle_limit_;
  if (!self->wake.wait_until(guard, until, [&] { return self->woken; })) {
    // Idle for the whole limit and not called. A job may still be waiting for a thread that
    // this one was counted as: it stays for that job.
    std::erase(parked_, self);
    return !jobs_.empty();
  }
  self->woken = false;
  --waking_;
  if (held_ == self) held_ = nullptr;  // up before its wake was let go: nothing is held any more
  return true;
}

void WorkerPool::serve(std::function<void()> first) {
  std::function<void()> job = std::move(first);
  Parked* self = nullptr;
  for (;;) {
    job();
    job = nullptr;
    std::unique_lock guard(lock_);
    while (jobs_.empty()) {
      if (!park(guard, self)) {
        if (self != nullptr) {
          try {
            spare_.push_back(self);
          } catch (const std::bad_alloc&) {
          }
        }
        return;
      }
    }
    job = std::move(jobs_.front());
    jobs_.pop_front();
    // Jobs left that no woken thread is on its way for: wake up to two more, so that a burst
    // reaches its threads in a few steps, while whoever queued it woke one thread at most.
    std::array<Parked*, 2> called{};
    std::size_t n = 0;
    while (n < called.size() && jobs_.size() > waking_ && !parked_.empty()) called[n++] = call_one();
    guard.unlock();
    for (std::size_t i = 0; i < n; ++i) called[i]->wake.notify_one();
  }
}

std::size_t WorkerPool::idle() const {
  std::lock_guard guard(lock_);
  return parked_.size() + waking_;
}

WorkerPool& worker_pool() {
  static NeverDestroyed<WorkerPool> pool(pool_idle_limit);  // its threads live for the process
  return *pool;
}

}  // namespace zimbrel::base
