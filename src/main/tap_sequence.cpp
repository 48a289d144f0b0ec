/*
 * Keeps the process's single pending multi-tap sequence in a `Taps` object that is never
 * destroyed; `record_tap`, `due`, `take` and `snapshot` each do their work under its one mutex.
 * The matcher calls `record_tap` for each tap. When that returns true, the matcher calls
 * `start_resolver_thread`, which runs the function stored by `set_resolver` on a detached thread.
 * That thread uses `due` as its wait test and `take` to collect and clear the sequence.
 */
#include "main/tap_sequence.hpp"

#include <atomic>
#include <mutex>
#include <new>

#include "base/log.hpp"
#include "base/never_destroyed.hpp"
#include "base/thread.hpp"

namespace zimbrel::event_tap::multitap {

namespace {

// The sequence under way, and the lock that guards it. Never destroyed: a trigger source's
// thread may still record a tap while the process exits.
struct Taps {
  std::mutex lock;
  Sequence sequence;
};
Taps& taps() {
  static base::NeverDestroyed<Taps> t;
  return *t;
}

std::atomic<Resolver> resolver{nullptr};

}  // namespace

bool record_tap(std::shared_ptr<const std::vector<TapItem>> items, std::int64_t now_ms, std::string_view binding) {
  auto& [lock, sequence] = taps();
  std::lock_guard guard(lock);
  sequence.last_trigger = now_ms;
  sequence.count += 1;
  const std::size_t item_count = items->size();
  sequence.pending_action = std::move(items);
  sequence.binding = binding;
  // With three items, the third tap makes count 3 >= 3, so `due` answers true at once instead of
  // waiting out the gap.
  if (sequence.count >= item_count) sequence.last_trigger = 0;
  // A resolver already waiting will see the updated count and items, so no second one is started.
  if (sequence.running) return false;
  sequence.running = true;
  return true;
}

bool due(std::int64_t now_ms) {
  auto& [lock, sequence] = taps();
  std::lock_guard guard(lock);
  // Example: last tap at 1000 ms, so at 1150 it is not due (150 < 200) and at 1200 it is.
  return sequence.last_trigger == 0 || now_ms - sequence.last_trigger >= tap_gap_ms;
}

Sequence take() {
  auto& [lock, sequence] = taps();
  std::lock_guard guard(lock);
  Sequence taken = sequence;
  sequence = Sequence{};
  return taken;
}

void set_resolver(Resolver r) { resolver.store(r); }

Status start_resolver_thread() {
  const Resolver r = resolver.load();
  // Stays Unsupported when no resolver was ever set.
  Status started = fail(Error::Unsupported);
  if (r != nullptr) {
    try {
      started = base::spawn_detached(r);
    } catch (const std::bad_alloc&) {
      started = fail(Error::OutOfMemory);
    }
  }
  if (!started) log::failed("multitap failed: ", started.error());
  return started;
}

Sequence snapshot() {
  auto& [lock, sequence] = taps();
  std::lock_guard guard(lock);
  return sequence;
}

}  // namespace zimbrel::event_tap::multitap
