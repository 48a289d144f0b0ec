/*
 * Starts a BackgroundThread's body on a detached thread, at most once.
 */
#include "base/background_thread.hpp"

#include <new>

#include "base/thread.hpp"

namespace zimbrel::base {

Status BackgroundThread::start() noexcept {
  State was = State::idle;
  // The compare-exchange lets one caller spawn; others that see starting or running return success
  // at once.
  if (!state_.compare_exchange_strong(was, State::starting, std::memory_order_acq_rel)) return {};
  Status started;
  try {
    started = spawn_detached([this] { body_(); });
  } catch (const std::bad_alloc&) {
    started = fail(Error::OutOfMemory);
  }
  state_.store(started ? State::running : State::idle, std::memory_order_release);
  return started;
}

}  // namespace zimbrel::base
