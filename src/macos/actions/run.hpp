#pragma once
// The `macos` branch of the interpreter: generic actions on the desktop's applications.
#include "base/error.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::macos::actions {

// Carries out one `macos` command on the caller's thread. Actions on a target application do
// nothing without `app`, the others nothing with it. Bridge results are not looked at: every
// action succeeds, except `show_hotkeys`, not built yet (Unsupported).
Status run(const Command& command);

}  // namespace zimbrel::macos::actions
