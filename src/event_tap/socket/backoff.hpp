#pragma once
// A failure of the server thread's that repeats at once for as long as its cause lasts
// (accepting while descriptors or kernel memory run out, polling while the system refuses): the
// work it stops pauses, longer while the failure goes on, and the episode is reported once, when
// it begins: a warning that the repeated-failure log writes on a thread of its own (so the
// server thread never waits on standard error), a line a second at most (base/repeated_failure.hpp).
#include <chrono>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::event_tap::socket {

class Backoff {
 public:
  using Clock = std::chrono::steady_clock;

  // `what` begins the warning, "socket accept failed: " for example: a literal, as it must live
  // for the process.
  explicit Backoff(std::string_view what) : what_(what) {}

  // Whether the work waits at `now`; `until` is when it tries again.
  bool active(Clock::time_point now) const { return paused_ && now < until_; }
  Clock::time_point until() const { return until_; }

  // The work failed with `e`: a warning when the episode begins, and a longer pause each time.
  void failed(Error e, Clock::time_point now);
  // The work went through: the episode, if any, is over.
  void succeeded() { paused_ = false; }
  // What the failure waited for may be there now (a descriptor of ours was closed).
  void try_now(Clock::time_point now) {
    if (until_ > now) until_ = now;
  }

 private:
  static constexpr std::chrono::milliseconds shortest{10};
  static constexpr std::chrono::milliseconds longest{250};
  std::string_view what_;
  bool paused_ = false;
  std::chrono::milliseconds wait_{0};
  Clock::time_point until_{};
};

}  // namespace zimbrel::event_tap::socket
