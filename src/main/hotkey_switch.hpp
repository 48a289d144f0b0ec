#pragma once
// The hot-key switch turns the key bindings on and off. "Off" is remembered across restarts
// by an empty marker file (`marker_file`) in the support folder. The key tap alone obeys it;
// every other way in (MIDI, global hot keys, control socket, status menu) ignores it.
//
// The switch is the core's state; the key tap and the status menu's check mark listen to it.
// Its names keep their module path (`event_tap::keys::enabled`, `event_tap::keys::toggle`).
#include <functional>

namespace zimbrel::event_tap::keys {

// The marker file's name inside the support folder.
inline constexpr const char* marker_file = "hotkeys_disabled";

// True while hot keys are on. Safe from any thread.
bool enabled();

// Flips the switch: the flag, the marker file and every listener's view change as one guarded
// step (two toggles at once can never leave the file or the tap contradicting the switch).
// When the support folder cannot be opened the switch changes for this run only. Any thread.
void toggle();

// Start-up: when the marker file exists in the support folder, switches off (and tells the
// listeners). A support folder that cannot be opened leaves the switch on.
void apply_marker();

// Told the switch's new state after every change, in the order of the changes and of
// registration, on the changing thread with the switch held: a listener must not block or
// change the switch (post to the main queue instead). Listeners are added at start-up.
using SwitchListener = std::function<void(bool enabled)>;
void add_switch_listener(SwitchListener listener);

// Runs `f` with the switch's state while holding it, so that nothing changes the switch
// meanwhile (the key tap re-enabling itself after a time-out). `f` must not block or toggle.
void with_switch(const std::function<void(bool enabled)>& f);

// Tests: switches on again (the marker file is left alone) and forgets every listener.
void reset_switch_for_tests();

}  // namespace zimbrel::event_tap::keys
