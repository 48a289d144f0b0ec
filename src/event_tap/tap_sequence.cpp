#include "event_tap/tap_sequence.hpp"

#include <mutex>

namespace zimbrel::event_tap::multitap {

namespace {
// `sequence_lock` guards `sequence`.
std::mutex sequence_lock;
Sequence sequence;
}  // namespace

bool record_tap(const std::vector<TapItem>& items, std::int64_t now_ms) {
  std::lock_guard guard(sequence_lock);
  sequence.last_trigger = now_ms;
  sequence.count += 1;
  sequence.pending_action = &items;
  if (sequence.count >= items.size()) sequence.last_trigger = 0;
  if (sequence.running) return false;
  sequence.running = true;
  return true;
}

bool due(std::int64_t now_ms) {
  std::lock_guard guard(sequence_lock);
  return sequence.last_trigger == 0 || now_ms - sequence.last_trigger > 199;
}

Sequence take() {
  std::lock_guard guard(sequence_lock);
  Sequence taken = sequence;
  sequence = Sequence{};
  return taken;
}

Status start_resolver_thread() {
  // The resolver thread (waiting for the taps to stop, choosing and running the item) is not
  // built yet; the caller drops the sequence, so the next tap starts a fresh one.
  return fail(Error::Unsupported);
}

Sequence snapshot() {
  std::lock_guard guard(sequence_lock);
  return sequence;
}

}  // namespace zimbrel::event_tap::multitap
