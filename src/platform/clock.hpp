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
};

}  // namespace zimbrel::platform
