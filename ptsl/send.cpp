#include "send.hpp"

#include <optional>
#include <string>

#include "base/never_destroyed.hpp"
#include "runtime.hpp"
#include "stderr_line.hpp"

namespace ptsl {

SessionSlot& session_slot() {
  static zimbrel::base::NeverDestroyed<SessionSlot> slot;  // lives until the process ends
  return *slot;
}

namespace {

// Makes sure the slot holds a session, connecting when it is empty.
Outcome<Session*> ensure_session(SessionSlot& slot) {
  if (!slot.session) {
    runtime();  // created on first need, under the lock
    auto session = Session::connect();
    if (!session) return std::move(session.error());
    slot.session.emplace(std::move(*session));
  }
  return &*slot.session;
}

// Takes the session lock, counting the callers that have to wait for it.
std::unique_lock<std::mutex> lock_session(SessionSlot& slot) {
  std::unique_lock lock(slot.mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    slot.waits.fetch_add(1, std::memory_order_relaxed);
    lock.lock();
  }
  return lock;
}

}  // namespace

Outcome<Reply> send_raw(ptsl::CommandId command, std::string_view body) {
  SessionSlot& slot = session_slot();
  std::optional<std::string> refused;  // the first attempt's error reply
  {
    std::unique_lock lock = lock_session(slot);
    auto session = ensure_session(slot);
    if (!session) return std::move(session.error());  // never retried
    auto reply = (*session)->send_inner(command, body);
    if (reply && !reply->is_error) return reply;
    if (reply) refused = std::move(reply->text);
    slot.session.reset();  // a transport failure is dropped without a word
  }
  // Said before the second try (queued: the library's thread writes it), with the lock let go.
  if (refused) write_stderr_line("ptsl: command error, reconnecting: ", *refused);
  // The lock was let go, so another thread may have opened a fresh session meanwhile: use it
  // rather than opening a second one.
  std::unique_lock lock = lock_session(slot);
  auto session = ensure_session(slot);
  if (!session) return std::move(session.error());
  auto reply = (*session)->send_inner(command, body);
  if (!reply) slot.session.reset();
  return reply;  // an error reply leaves the session in place
}

}  // namespace ptsl
