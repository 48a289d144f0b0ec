#pragma once
// The entry of the struct-literal reader: the text of "config.zon" to the binding list.
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "config/literal/reader.hpp"
#include "hotkeys/command.hpp"
#include "hotkeys/hotkey.hpp"

namespace zimbrel::config::literal {

// Parses `text` (its bytes; the loader places one NUL after them, not counted) and reads it as
// a list of bindings, in the order written; .{} is an empty list. Fails with ParseZon for any
// text the notation or the vocabulary rejects, OutOfMemory when memory runs out; the failure
// carries no detail and leaves nothing behind. The result owns all its texts and lists.
// The loader passes Options{} (unknown fields rejected).
Result<std::vector<hotkeys::Hotkey>> read_hotkeys(std::string_view text, Options options = {});

// One command as a whole document (the same rules; used by tools and tests).
Result<hotkeys::Command> read_command(std::string_view text, Options options = {});

}  // namespace zimbrel::config::literal
