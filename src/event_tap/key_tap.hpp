#pragma once
// The keyboard event tap.
//
// Its callback hands every key-down to the matcher as a key trigger and eats the event when a
// binding took it; key-ups and modifier changes go through as they came. While the hot-key
// switch (main/hotkey_switch.hpp) is off, the tap is disabled.
#include <cstdint>
#include <optional>

#include "platform/input.hpp"
#include "vocab/event_tap/keys.hpp"

namespace zimbrel::event_tap::keys {

// The tap's event mask: key down, key up and flags changed.
inline constexpr std::uint64_t tap_mask = platform::event_mask(platform::EventType::key_down) |
                                          platform::event_mask(platform::EventType::key_up) |
                                          platform::event_mask(platform::EventType::flags_changed);

// The member for a key code as the system reports it; absent for anything keys.def does not
// list, including values that do not fit 16 bits (checked before narrowing).
std::optional<Code> key_from_event_code(std::int64_t raw);

// The tap's callback (main run loop, one event at a time):
// - the time-out notice prints "Event tap timed out, re-enabling" and turns the tap back on
//   when the switch is on, then passes;
// - a key-down becomes a key trigger for `main::run`; handled: swallowed, else passed;
// - everything else passes untouched.
platform::TapVerdict eventCallback(const platform::TapEvent& event);

// Start-up: creates the session tap for `tap_mask` with `eventCallback`, keeps it as the tap
// and has it follow the switch from now on. False when the system refuses it (no
// accessibility permission).
bool create_tap();
// Start-up: adds the tap's run-loop source to the main run loop; false when it cannot be
// created (or there is no tap).
bool add_tap_to_run_loop();

// Tests: forget the tap, and turn the switch on again without listeners (the marker file is
// left alone).
void reset_for_tests();

}  // namespace zimbrel::event_tap::keys
