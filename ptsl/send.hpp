#pragma once
// The process-wide session and the sending policy: connect on first use, one attempt
// under the lock, and one more on a fresh session after an error reply or a transport
// failure.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "command_id.hpp"
#include "session.hpp"

namespace ptsl {

// ptsl::SESSION: the one lock over the one session of the process. Held across the
// connect, the send and the receive of one attempt, so no two exchanges ever overlap.
// Never freed.
struct SessionSlot {
  std::mutex mutex;
  std::optional<Session> session;  // guarded by mutex
  // How many times a caller found the lock taken and had to wait for it (tests).
  std::atomic<std::uint64_t> waits{0};
};
SessionSlot& session_slot();

// Sends one command (already checked) with its UTF-8 body: at most two attempts, the
// second on a new session (or one another thread connected in between).
Outcome<Reply> send_raw(ptsl::CommandId command, std::string_view body);

}  // namespace ptsl
