#pragma once
// The `macos` branch of the interpreter: generic actions on the desktop's applications.
#include "base/error.hpp"
#include "vocab/macos/actions.hpp"
#include "windows/hotkey_window.hpp"

namespace zimbrel::macos::actions {

// Carries out one `macos` command on the caller's thread. Actions on a target application do
// nothing without `app`, the others nothing with it. Bridge results are not looked at: every
// action succeeds, except `show_hotkeys` (the bindings in force, `registry`, handed with their
// owner to the hot-key list), which fails with OutOfMemory when its show cannot be queued.
Status run(const Command& command, windows::HotkeyTable registry);

}  // namespace zimbrel::macos::actions
