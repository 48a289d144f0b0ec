#pragma once
// The simulated machine's clock: the real monotonic clock, or a fast virtual clock for tests.
//
// On the virtual clock a sleep advances time at once instead of waiting, and before it returns
// every delayed change of the machine that has fallen due meanwhile has happened (the timer
// thread catches up). When nothing sleeps and a delayed change is pending, time jumps to it
// after a short real pause, so delays never hold a test up; but never while some thread is in a
// polling loop, whose sleeps move time themselves and whose looks must each see every change.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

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
  // The hooks below are set and dropped while other threads sleep: setting one waits for the
  // calls of the one it replaces that are still running (they may use what it was given), and
  // the sleeps that begin meanwhile go without it. Neither may be set from within a call of it.
  //
  // Called after a virtual sleep with the new time; blocks until due changes have run.
  void set_catch_up(std::function<void(std::int64_t)> hook) { catch_up_.set(std::move(hook)); }
  // Called at the start of a virtual sleep, before time moves: blocks until what the programs
  // handed to threads of their own a moment ago (the background queue) has run, as it would
  // have on a real machine while the sleeper slept, however late the system schedules it here.
  void set_settle(std::function<void()> hook) { settle_.set(std::move(hook)); }

 private:
  // A hook that any thread calls while another may set it. A call runs outside the lock, since
  // a hook may wait for threads that sleep (and so call it) themselves.
  template <class... Args>
  class Hook {
   public:
    void set(std::function<void(Args...)> hook) {
      std::unique_lock guard(lock_);
      ++setting_;
      idle_.wait(guard, [this] { return calls_ == 0; });
      --setting_;
      hook_ = std::move(hook);
    }
    // Calls the hook, if one is set and none is being set.
    void operator()(Args... args) {
      {
        std::lock_guard guard(lock_);
        if (!hook_ || setting_ > 0) return;
        ++calls_;
      }
      struct Ends {
        Hook& h;
        ~Ends() {
          std::lock_guard guard(h.lock_);
          if (--h.calls_ == 0 && h.setting_ > 0) h.idle_.notify_all();
        }
      } ends{*this};
      hook_(args...);  // `set` waits for this call before it changes `hook_`
    }

   private:
    std::mutex lock_;               // guards everything below (the calls counted in `calls_` read `hook_` without it)
    std::condition_variable idle_;  // `calls_` went down to 0 while a `set` waits
    std::function<void(Args...)> hook_;
    int calls_ = 0;    // calls running now
    int setting_ = 0;  // `set`s waiting for those calls
  };

  bool virtual_;
  std::int64_t origin_ns_ = 0;
  std::atomic<std::int64_t> virtual_now_{0};
  std::atomic<int> polling_{0};
  Hook<std::int64_t> catch_up_;
  Hook<> settle_;
};

}  // namespace zimbrel::sim
