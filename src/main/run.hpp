#pragma once
// `main::run`: the matcher. A trigger source hands it a trigger; it finds the first binding of
// `main::registry` that matches, prints the binding's name, and records a multi-tap tap or
// starts the binding's command on its own thread.
#include "main/registry.hpp"
#include "vocab/main/trigger.hpp"

namespace zimbrel::main {

// True when a binding matched (the trigger is handled; the key tap swallows the key-down),
// also when its command thread could not be started. A binding matches when, in registry order,
// it is the first whose trigger, application list and window text all pass:
// - key: the binding's key equals the trigger's (a trigger without a key matches nothing) and
//   its modifiers folded to four flags equal the trigger's flags exactly;
// - MIDI: same message kind and note; the devices are compared only when both name one;
//   channel and velocity never;
// - `apps` (when set): one of them resolves to the frontmost bundle identifier (`None` to "",
//   which is the identifier when no application can be named); an empty list never passes;
// - `window` (when set and not empty): a byte-exact substring of the focused window's title.
// Runs on the main thread (keys) and the MIDI thread, possibly at once; never runs a command
// itself.
bool run(const Trigger& trigger);

// The matching step of `run` on its own: the first binding of `table` that matches `trigger`
// with the desktop as it is now, or null. Only the bindings the index gives for the trigger
// are tested, and the desktop is asked each thing at most once, the first time a binding needs
// it: a trigger bound nowhere reads nothing. Prints and starts nothing.
const hotkeys::Hotkey* match(const Trigger& trigger, const Table& table);

}  // namespace zimbrel::main
