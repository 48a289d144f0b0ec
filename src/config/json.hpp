#pragma once
// The JSON form of bindings and commands: "config.json" and the control socket's "EXEC"
// request read it, the JSON export writes it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "config/json_options.hpp"
#include "config/json_reader.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config::json {

// One command from a token source positioned before it (`hotkeys.Command.from_json`); the
// tokenizer is of no further use after a failure.
Status read_command(ReadContext& cx, hotkeys::Command& out);

// A whole document holding one command, only white space after it: the "EXEC" request's
// text, read with `request_policy`.
Status read_command(std::string_view text, JsonOptions options, hotkeys::Command& out);

// A whole document holding an array of bindings, only white space after it: "config.json",
// read with `file_policy`. With `where`, a failure says where it stopped.
Status read_hotkeys(std::string_view text, JsonOptions options, std::vector<hotkeys::Hotkey>& out,
                    Where* where = nullptr);

// The same, returning the value.
inline Result<hotkeys::Command> read_command(std::string_view text, JsonOptions options) {
  hotkeys::Command out;
  if (auto st = read_command(text, options, out); !st) return std::unexpected<Error>(st.error());
  return out;
}

inline Result<std::vector<hotkeys::Hotkey>> read_hotkeys(std::string_view text, JsonOptions options = file_policy) {
  std::vector<hotkeys::Hotkey> out;
  if (auto st = read_hotkeys(text, options, out); !st) return std::unexpected<Error>(st.error());
  return out;
}

// The bindings as one JSON array in the export's layout; no line break after the "]".
std::string write_hotkeys(std::span<const hotkeys::Hotkey> hotkeys);

// One command as a JSON document (`hotkeys.Command.to_json`).
std::string write_command(const hotkeys::Command& command);

}  // namespace zimbrel::config::json
