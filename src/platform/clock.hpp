#pragma once
// Time as the daemon sees it: a monotonic millisecond counter and sleeps. Every poll, wait and
// delay below the seam goes through here, so a test machine can run them on a fast virtual clock.
#include <cstdint>

namespace zimbrel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed start; never goes backwards.
  virtual std::int64_t now_ms() = 0;
  // Blocks the calling thread for `ms` milliseconds (0 or less returns at once).
  virtual void sleep_ms(std::int64_t ms) = 0;

  // Bracket a loop that looks at something, sleeps and looks again. A clock that moves time by
  // itself keeps still while such a loop runs, so that the loop's own sleeps are what move it
  // and nothing can come and go unseen between two looks. The real clock ignores them.
  virtual void polling_begins() {}
  virtual void polling_ends() {}
};

// Marks the calling scope as a polling loop on `clock`.
class Polling {
 public:
  explicit Polling(Clock& clock) : clock_(clock) { clock_.polling_begins(); }
  ~Polling() { clock_.polling_ends(); }
  Polling(const Polling&) = delete;
  Polling& operator=(const Polling&) = delete;

 private:
  Clock& clock_;
};

}  // namespace zimbrel::platform
