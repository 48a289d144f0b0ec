#include "event_tap/socket/backoff.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "base/log.hpp"

namespace zimbrel::event_tap::socket {

void Backoff::failed(Error e, Clock::time_point now) {
  if (!paused_) {
    try {
      log::level(log::Level::warning, std::string(what_).append("error.").append(error_name(e)));
    } catch (const std::bad_alloc&) {
    }
  }
  wait_ = paused_ ? std::min(wait_ * 2, longest) : shortest;
  paused_ = true;
  until_ = now + wait_;
}

}  // namespace zimbrel::event_tap::socket
