#pragma once
// The hot-key list window: one row per binding (key, modifiers, applications, name), sortable
// by column. Created by the first show and kept; closing only hides it.
#include <cstddef>

namespace zimbrel::windows {

// One binding as the hot-key list shows it: NUL-terminated UTF-8 texts.
struct HotkeyRow {
  const char* key = nullptr;        // key glyph or name; a MIDI binding's note; "—" for neither
  const char* modifiers = nullptr;  // modifier symbols; a MIDI binding's message kind
  const char* apps = nullptr;       // the applications' display names joined with ", ", or "global"
  const char* action = nullptr;     // the binding's name, or "—"
};

// Copies the rows (null texts become empty), then queues the creation, or the refresh, of
// the window on the main queue and returns at once; a show still waiting there is replaced by
// this one. `count` 0 shows an empty list. Throws std::bad_alloc when out of memory.
void show_hotkey_window(const HotkeyRow* rows, std::size_t count);

}  // namespace zimbrel::windows
