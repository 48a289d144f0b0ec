#pragma once
// The keyboard event tap and the hot-key switch.
//
// The tap's callback turns each key-down into a key trigger for the matcher and swallows the
// key-down when a binding handled it; key-ups and modifier changes pass untouched. The switch
// turns the tap off and on and survives restarts through the empty marker file
// "hotkeys_disabled" in the support folder (present means off).
#include <cstdint>
#include <functional>
#include <optional>

#include "event_tap/keys.hpp"
#include "platform/input.hpp"

namespace zimbrel::event_tap::keys {

// The marker file's name inside the support folder.
inline constexpr const char* marker_file = "hotkeys_disabled";

// The tap's event mask: key down, key up and flags changed (0x1C00).
inline constexpr std::uint64_t tap_mask = platform::event_mask(platform::EventType::key_down) |
                                          platform::event_mask(platform::EventType::key_up) |
                                          platform::event_mask(platform::EventType::flags_changed);

// The member for a key code as the system reports it; absent for anything that is not one of
// the 101 codes, including values that do not fit 16 bits (checked before narrowing).
std::optional<Code> key_from_event_code(std::int64_t raw);

// The tap's callback (main run loop, one event at a time):
// - the time-out notice prints "Event tap timed out, re-enabling" and turns the tap back on
//   when the switch is on, then passes;
// - a key-down becomes a key trigger for `main::run`; handled: swallowed, else passed;
// - everything else passes untouched.
platform::TapVerdict eventCallback(const platform::TapEvent& event);

// Start-up: creates the session tap for `tap_mask` with `eventCallback` and keeps it as the
// tap. False when the system refuses it (no accessibility permission).
bool create_tap();
// Start-up: adds the tap's run-loop source to the main run loop; false when it cannot be
// created (or there is no tap).
bool add_tap_to_run_loop();
// Start-up: when the marker file exists in the support folder, switches off (the tap is
// disabled). A support folder that cannot be opened leaves the switch on.
void apply_marker();

// The switch: true while hot keys are on. Safe from any thread.
bool enabled();

// Flips the switch: the flag, the tap's enabled state and the marker file change as one
// guarded step (two toggles at once can never leave the file contradicting the switch). When
// the support folder cannot be opened the switch changes for this run only. Any thread.
void toggle();

// Told the switch's new state after every `toggle`, whoever called it (status menu, the
// `config` command), so the status menu's "Enable Hotkeys" check mark can follow the switch.
// Called on the toggling thread while the switch is held, in the order of the flips: it must
// not block or toggle; post to the main queue instead. Registered once at start-up.
using SwitchListener = std::function<void(bool enabled)>;
void set_switch_listener(SwitchListener listener);

// Tests: forget the tap and turn the switch on again (the marker file is left alone).
void reset_for_tests();

}  // namespace zimbrel::event_tap::keys
