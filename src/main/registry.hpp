#pragma once
// `main::registry`: the bindings in force, an ordered table read by every trigger source and
// replaced whole by a reload.
#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::main {

using hotkeys::Bindings;

// The table in force: the built-in bindings until the first `set_registry`. One atomic read;
// the table returned is never changed or freed, so a caller may keep walking it after another
// thread has replaced it. Safe from any thread.
Bindings registry();

// Puts `table` in force for every later `registry()` call. The table and everything it points
// to must stay unchanged and allocated for the life of the process (the process arena, or the
// built-in table). Safe from any thread; the last of concurrent replacements wins. Fails only
// with OutOfMemory, and then the table in force stays.
Status set_registry(Bindings table);

}  // namespace zimbrel::main
