#pragma once
// The `macos` branch of the interpreter: generic actions on the desktop's applications.
#include <memory_resource>

#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::macos::actions {

// Carries out one `macos` command on the caller's thread. Actions on a target application do
// nothing without `app`, the others nothing with it. Bridge results are not looked at: every
// action succeeds, except `show_hotkeys` (the bindings in force, `registry`, listed with rows
// from `allocator`), which fails with OutOfMemory when its rows cannot be made.
Status run(const Command& command, hotkeys::Bindings registry, std::pmr::memory_resource& allocator);

}  // namespace zimbrel::macos::actions
