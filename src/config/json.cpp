#include "config/json.hpp"

#include "config/json_writer.hpp"

namespace zimbrel::config::json {

Status read_command(ReadContext& cx, hotkeys::Command& out) {
  try {
    return read_value(cx, out);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

Result<hotkeys::Command> read_command(std::string_view text, JsonOptions options) {
  return read_document<hotkeys::Command>(text, options);
}

Result<std::vector<hotkeys::Hotkey>> read_hotkeys(std::string_view text, JsonOptions options) {
  return read_document<std::vector<hotkeys::Hotkey>>(text, options);
}

std::string write_hotkeys(std::span<const hotkeys::Hotkey> hotkeys) {
  std::string out;
  Writer(out).list(hotkeys);
  return out;
}

std::string write_command(const hotkeys::Command& command) {
  std::string out;
  Writer(out).value(command);
  return out;
}

}  // namespace zimbrel::config::json
