#pragma once
// Loading the configuration: the support folder's "config.zon" (preferred) or "config.json"
// becomes the ordered binding list.
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config {

// Reads the bindings of the folder `dir` (`config.import_config`'s reading, at start-up and at
// each reload, of `config_dir()`; the list is the caller's, so a table the registry replaces can
// be freed):
// - "config.zon" when an entry of that name exists (of any kind), else "config.json";
// - the folder or the chosen file cannot be opened or read: that error (FileNotFound when
//   neither file exists); the caller keeps the bindings in force. An entry that is not a
//   regular file (a folder, a FIFO, a device) is one that cannot be read, and nothing blocks
//   on it;
// - the text cannot be parsed in its notation (the JSON form under the strict file policy): no
//   list, and no error (the caller puts its built-in bindings in force);
// - otherwise the list read, in file order, owned by the caller.
// Prints nothing.
Result<std::optional<std::vector<hotkeys::Hotkey>>> read_bindings(std::string_view dir);

}  // namespace zimbrel::config
