#pragma once
// The one pending multi-tap sequence of the process: recorded by the matcher (main thread for
// keys, the MIDI thread for notes), taken and cleared by the resolver thread. Every read and
// write goes through the functions below, each one step under one lock.
//
// The sequence is the core's state; the resolver that waits on it is a trigger source's,
// registered at start-up. Its names keep their module path (`event_tap::multitap`).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "vocab/event_tap/multitap.hpp"

namespace zimbrel::event_tap::multitap {

// A copy of the sequence's four values.
struct Sequence {
  std::uint64_t count = 0;        // taps so far; 0 when none is pending
  bool running = false;           // a resolver has been started and has not taken it yet
  std::int64_t last_trigger = 0;  // monotonic ms of the latest tap; 0 means resolve at once
  // The items of the binding tapped last (holding their registry table while pending); null
  // when nothing is pending.
  std::shared_ptr<const std::vector<TapItem>> pending_action;
  // The name of that binding ("" when it has none), for reports; it lives in the same table.
  std::string_view binding;
};

// Records one tap of the binding named `binding` with `items` at monotonic time `now_ms`: the
// time, one more tap, these items (taking the sequence over from another binding's), and
// "resolve at once" when the count reaches the number of items. `binding` must live as long as
// `items`. Returns true when no resolver was running: the caller must now start one (`running`
// is already set).
bool record_tap(std::shared_ptr<const std::vector<TapItem>> items, std::int64_t now_ms, std::string_view binding);

// How long after the last tap a sequence counts as finished.
inline constexpr std::int64_t tap_gap_ms = 200;

// The resolver's wait test: `tap_gap_ms` or more since the last tap, or "resolve at once".
bool due(std::int64_t now_ms);

// The resolver's take: returns the count and the items and clears the sequence (count 0, no
// items, not running) in one step.
Sequence take();

// The resolver: the body of the thread that waits for the taps to stop and runs the chosen
// item. Set once at start-up, before any trigger arrives.
using Resolver = void (*)();
void set_resolver(Resolver resolver);

// Starts the resolver on a new thread (base/thread.hpp); Unsupported when none is set. When
// it cannot be started it prints "multitap failed: " and the error, and the matcher clears the
// sequence (`take`), so that the next tap starts a fresh one instead of waiting for a resolver
// that does not exist (the taps of that sequence are dropped).
Status start_resolver_thread();

// The current values (tests).
Sequence snapshot();

}  // namespace zimbrel::event_tap::multitap
