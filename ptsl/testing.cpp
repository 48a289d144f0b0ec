/*
 * Test hooks over the library's state: those touching the session take the session lock, so a new
 * target or a dropped session never lands mid-attempt, while the rest pass straight through.
 */
#include "ptsl_testing.hpp"

#include <mutex>

#include "runtime.hpp"
#include "send.hpp"
#include "session.hpp"
#include "stderr_line.hpp"

namespace ptsl::testing {

void set_target(std::string target) {
  SessionSlot& slot = session_slot();
  std::lock_guard lock(slot.mutex);
  set_session_target(std::move(target));
  // Dropped so the next command connects to the new target instead of keeping the old session.
  slot.session.reset();
}

void drop_session() {
  SessionSlot& slot = session_slot();
  std::lock_guard lock(slot.mutex);
  slot.session.reset();
}

void set_connect_deadline(std::chrono::milliseconds deadline) { ::ptsl::set_connect_deadline(deadline); }

void set_probe_wait(std::chrono::milliseconds wait) { ::ptsl::set_probe_wait(wait); }

bool runtime_started() { return ::ptsl::runtime_started(); }

// False when standard error took not everything within five seconds.
bool flush_lines() { return finish_lines(std::chrono::seconds(5)); }

std::uint64_t session_waits() { return session_slot().waits.load(std::memory_order_relaxed); }

}  // namespace ptsl::testing
