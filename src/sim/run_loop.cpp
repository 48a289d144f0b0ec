/*
 * Runs queued tasks in order, one at a time, on the thread that called run, and every method
 * shares one mutex. post, post_all and terminate change the queue or the stop flag and then wake
 * the waiting loop.
 */
#include "sim/run_loop.hpp"

namespace zimbrel::sim {

void RunLoop::run() {
  std::unique_lock lock(mutex_);
  main_ = std::this_thread::get_id();
  running_ = true;
  // A terminate that came before the loop started still ends it: the request is consumed
  // when the loop returns, not cleared when it starts.
  while (!stop_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The lock is released while a task runs, so the task can post more tasks or call terminate
    // without deadlocking.
    lock.unlock();
    task();
    lock.lock();
  }
  stop_ = false;
  running_ = false;
}

void RunLoop::terminate() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

void RunLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

void RunLoop::post_all(std::vector<std::function<void()>> tasks) {
  {
    std::lock_guard lock(mutex_);
    for (auto& task : tasks) tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool RunLoop::on_main() const {
  std::lock_guard lock(mutex_);
  return main_ == std::this_thread::get_id();
}

bool RunLoop::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void RunLoop::drain() {
  std::unique_lock lock(mutex_);
  // The count is taken first, so tasks posted by drained tasks wait for a later drain: with 2
  // queued, at most 2 run.
  std::size_t n = tasks_.size();
  while (n-- > 0 && !tasks_.empty()) {
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace zimbrel::sim
