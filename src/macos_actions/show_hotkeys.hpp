#pragma once
// `macos.actions.show_hotkeys`: the hot-key list's display rows, one per binding.
#include <memory_resource>

#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::macos::actions {

// Builds one row per binding of `registry`, in order, from `memory` (the command's own: nothing
// is freed here, the window keeps copies) and hands them to the hot-key list window. Fails
// only with OutOfMemory, and then the window is left alone.
Status show_hotkeys(hotkeys::Bindings registry, std::pmr::memory_resource& memory);

}  // namespace zimbrel::macos::actions
