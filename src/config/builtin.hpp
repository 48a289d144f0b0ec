#pragma once
// The built-in bindings: the ones the daemon starts with when no configuration file can
// be read, the list a malformed configuration file is replaced by, and the list the export
// always writes.
#include <span>

#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config {

// The built-in bindings, in order (the matcher takes the first that matches). Built once, on
// first use, and never changed or freed: the table stays valid for the life of the process.
// Safe to call from any thread.
std::span<const hotkeys::Hotkey> builtin_bindings();

}  // namespace zimbrel::config
