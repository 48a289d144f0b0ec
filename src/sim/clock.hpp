#pragma once
// The simulated machine's clock: the real monotonic clock, or a fast virtual clock for tests.
//
// On the virtual clock a sleep advances time at once instead of waiting, and before it returns
// every delayed change of the machine that has fallen due meanwhile has happened (the timer
// thread catches up). When nothing sleeps and a delayed change is pending, time jumps to it
// after a short real pause, so delays never hold a test up; but never while some thread is in a
// polling loop, whose sleeps move time themselves and whose looks must each see every change.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/clock.hpp"

namespace zimbrel::sim {

class SimClock final : public platform::Clock {
 public:
  explicit SimClock(bool virtual_time);
  bool is_virtual() const { return virtual_; }
  std::int64_t now_ms() override;
  void sleep_ms(std::int64_t ms) override;
  void polling_begins() override { polling_.fetch_add(1, std::memory_order_acq_rel); }
  void polling_ends() override { polling_.fetch_sub(1, std::memory_order_acq_rel); }
  // True while some thread is inside a polling loop.
  bool polling() const { return polling_.load(std::memory_order_acquire) > 0; }
  // Virtual clock only: moves time forward to `t` (never backwards).
  void advance_to(std::int64_t t);
  // Called after a virtual sleep with the new time; blocks until due changes have run.
  void set_catch_up(std::function<void(std::int64_t)> hook) { catch_up_ = std::move(hook); }
  // Called at the start of a virtual sleep, before time moves: blocks until what the programs
  // handed to threads of their own a moment ago (the background queue) has run, as it would
  // have on a real machine while the sleeper slept, however late the system schedules it here.
  void set_settle(std::function<void()> hook) { settle_ = std::move(hook); }

 private:
  bool virtual_;
  std::int64_t origin_ns_ = 0;
  std::atomic<std::int64_t> virtual_now_{0};
  std::atomic<int> polling_{0};
  std::function<void(std::int64_t)> catch_up_;
  std::function<void()> settle_;
};

}  // namespace zimbrel::sim
