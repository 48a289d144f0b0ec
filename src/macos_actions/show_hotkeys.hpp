#pragma once
// `macos.actions.show_hotkeys`: the hot-key list of the bindings in force.
#include "base/error.hpp"
#include "windows/hotkey_window.hpp"

namespace zimbrel::macos::actions {

// Hands `registry` to the hot-key list window, which holds it until its show has run and then
// lists each binding, in order: the key's glyph or name, a MIDI binding's note, or "—" for
// neither; the modifier symbols, or a MIDI binding's message kind; the applications' display
// names joined with ", ", or "global"; the binding's name, or "—". Fails only with OutOfMemory
// (the show could not be queued), and then the window is left alone.
Status show_hotkeys(windows::HotkeyTable registry);

}  // namespace zimbrel::macos::actions
