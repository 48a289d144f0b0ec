#pragma once
// The hot-key list window: one row per binding (key, modifiers, applications, name), sortable
// by column. Created by the first show and kept; closing only hides it.
#include <array>
#include <memory>
#include <string>

#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::windows {

// One binding as the hot-key list shows it, in column order: key, modifiers, applications,
// action (UTF-8 texts).
using HotkeyRow = std::array<std::string, 4>;

// Makes the row of one binding, on the main thread. May throw std::bad_alloc.
using HotkeyRowMaker = HotkeyRow (*)(const hotkeys::Hotkey&);

// The bindings a show lists, in order, and the owner that keeps them allocated while the show
// holds it (null for bindings that last as long as the process).
struct HotkeyTable {
  hotkeys::Bindings bindings;
  std::shared_ptr<const void> owner;
};

// Queues the creation, or the refresh, of the window on the main queue and returns at once; a
// show still waiting there is replaced by this one, and lets go of its table. The show holds
// `table` until it runs: then `make_row` makes the rows, one per binding in order, and the
// table is let go. An empty table shows an empty list; a show whose rows cannot be made (out of
// memory) leaves the window as it was. Throws std::bad_alloc when the show cannot be queued.
void show_hotkey_window(HotkeyTable table, HotkeyRowMaker make_row);

}  // namespace zimbrel::windows
