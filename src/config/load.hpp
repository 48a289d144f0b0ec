#pragma once
// Loading the configuration: the support folder's "config.zon" (preferred) or "config.json"
// becomes the ordered binding list.
#include <memory_resource>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config {

using hotkeys::Bindings;

// Loads the bindings of the folder `dir`:
// - "config.zon" when an entry of that name exists (of any kind), else "config.json";
// - the folder or the chosen file cannot be opened or read: that error (FileNotFound when
//   neither file exists); the caller keeps the bindings in force. An entry that is not a
//   regular file (a folder, a FIFO, a device) is one that cannot be read, and nothing blocks
//   on it;
// - the text cannot be parsed in its notation (the JSON form under the strict file policy):
//   `fallback` itself, not a copy, and no error;
// - otherwise the list read, in file order, allocated in `memory` and never given back.
// Prints nothing.
Result<Bindings> load_bindings(std::string_view dir, std::pmr::memory_resource& memory, Bindings fallback);

// The same reading as `load_bindings`, the list owned by the caller: the list read, or no list
// for a text that cannot be parsed (the caller puts its fallback in force), or the error.
Result<std::optional<std::vector<hotkeys::Hotkey>>> read_bindings(std::string_view dir);

// `config.import_config`: loads from `config_dir()` with the built-in bindings as the list a
// file that cannot be parsed gives. Start-up keeps the built-in bindings on an error; a
// reload replaces the registry only on success.
Result<Bindings> import_config(std::pmr::memory_resource& memory);

}  // namespace zimbrel::config
