#include "sim/scheduler.hpp"

#include <chrono>

#include "base/thread.hpp"

namespace zimbrel::sim {

Scheduler::Scheduler(SimClock& clock) : clock_(clock) {}

Scheduler::~Scheduler() {
  std::unique_lock lock(mutex_);
  stop_ = true;
  wake_.notify_all();
  done_.notify_all();
  done_.wait(lock, [this] { return exited_; });
}

void Scheduler::at(std::int64_t due, std::function<void()> change) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace(due, std::move(change));
    if (!started_) {
      started_ = true;
      exited_ = !base::spawn_detached([this] { loop(); });
    }
  }
  wake_.notify_all();
}

void Scheduler::catch_up(std::int64_t t) {
  std::unique_lock lock(mutex_);
  wake_.notify_all();
  done_.wait(lock, [&] { return stop_ || exited_ || (!running_ && (queue_.empty() || queue_.begin()->first > t)); });
}

void Scheduler::loop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    std::int64_t due = queue_.begin()->first;
    std::int64_t now = clock_.now_ms();
    if (due <= now) {
      auto change = std::move(queue_.begin()->second);
      queue_.erase(queue_.begin());
      running_ = true;
      lock.unlock();
      change();
      lock.lock();
      running_ = false;
      done_.notify_all();
      continue;
    }
    done_.notify_all();
    if (!clock_.is_virtual()) {
      wake_.wait_for(lock, std::chrono::milliseconds(due - now));
    } else if (wake_.wait_for(lock, std::chrono::milliseconds(2)) == std::cv_status::timeout) {
      // Nothing advanced time for a while: jump to the next change, unless a polling loop runs
      // (its sleeps advance time, and a jump in the middle of one of its looks could let a
      // change and its undoing both happen unseen).
      if (!clock_.polling() && !queue_.empty() && queue_.begin()->first == due && clock_.now_ms() < due) {
        clock_.advance_to(due);
      }
    }
  }
  exited_ = true;
  done_.notify_all();
}

}  // namespace zimbrel::sim
