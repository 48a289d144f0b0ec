#pragma once
// `macos.actions.show_hotkeys`: the hot-key list's display rows, one per binding.
#include <memory_resource>

#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::macos::actions {

// One binding as the hot-key list shows it: NUL-terminated UTF-8 texts.
struct HotkeyRow {
  const char* key = nullptr;        // key glyph or name; a MIDI binding's note; "—" for neither
  const char* modifiers = nullptr;  // modifier symbols; a MIDI binding's message kind
  const char* apps = nullptr;       // the applications' display names joined with ", ", or "global"
  const char* action = nullptr;     // the binding's name, or "—"
};

// Builds one row per binding of `registry`, in order, from `memory` (the command's own: nothing
// is freed here, the window keeps copies) and hands them to the hot-key list window. Fails
// only with OutOfMemory, and then the window is left alone.
Status show_hotkeys(hotkeys::Bindings registry, std::pmr::memory_resource& memory);

}  // namespace zimbrel::macos::actions
