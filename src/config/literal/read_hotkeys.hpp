#pragma once
// The entry of the struct-literal reader: the text of "config.zon" to the binding list.
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "config/literal/reader.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config::literal {

// Parses `text` (its bytes; the loader places one NUL after them, not counted) and reads it as
// a list of bindings, in the order written; .{} is an empty list. Fails with ParseZon for any
// text the notation or the vocabulary rejects, OutOfMemory when memory runs out; the failure
// carries no detail. The list is built aside and replaces `out` only when complete: a failure
// leaves `out` untouched and nothing of the partial reading behind. The result owns all its
// texts and lists. The loader passes Options{} (unknown fields rejected). With `where`, a
// failure says where it stopped (for people; the loader passes none).
Status read_hotkeys(std::string_view text, Options options, std::vector<hotkeys::Hotkey>& out, Where* where = nullptr);

// One command as a whole document, by the same rules.
Status read_command(std::string_view text, Options options, hotkeys::Command& out);

// The same, returning the value.
inline Result<std::vector<hotkeys::Hotkey>> read_hotkeys(std::string_view text, Options options = {}) {
  std::vector<hotkeys::Hotkey> out;
  if (auto st = read_hotkeys(text, options, out); !st) return std::unexpected(st.error());
  return out;
}

inline Result<hotkeys::Command> read_command(std::string_view text, Options options = {}) {
  hotkeys::Command out;
  if (auto st = read_command(text, options, out); !st) return std::unexpected(st.error());
  return out;
}

}  // namespace zimbrel::config::literal
