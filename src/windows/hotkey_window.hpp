#pragma once
// The hot-key list window: one row per binding (key, modifiers, applications, name), sortable
// by column. Created by the first show and kept; closing only hides it.
#include <cstddef>

#include "macos_actions/show_hotkeys.hpp"

namespace zimbrel::windows {

// Copies the rows (null texts become empty), then queues the creation, or the refresh, of
// the window on the main queue and returns at once. `count` 0 shows an empty list.
void show_hotkey_window(const macos::actions::HotkeyRow* rows, std::size_t count);

}  // namespace zimbrel::windows
