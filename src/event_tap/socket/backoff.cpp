/*
 * Only the first failure of an episode warns, and each repeat doubles the pause: 10, 20, 40 ms, up
 * to 250.
 */
#include "event_tap/socket/backoff.hpp"

#include <algorithm>

#include "base/repeated_failure.hpp"

namespace zimbrel::event_tap::socket {

void Backoff::failed(Error e, Clock::time_point now) {
  if (!paused_) log::repeated_warning(what_, e);
  wait_ = paused_ ? std::min(wait_ * 2, longest) : shortest;
  paused_ = true;
  until_ = now + wait_;
}

}  // namespace zimbrel::event_tap::socket
