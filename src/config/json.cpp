/*
 * Entry points over the generic JSON reader and writer. Document reads go through read_document.
 * Writes fill a fresh string through a Writer, using the structural walk.
 */
#include "config/json.hpp"

#include "config/json_writer.hpp"

namespace zimbrel::config::json {

Status read_command(ReadContext& cx, hotkeys::Command& out) {
  // bad_alloc is caught here because this overload gets a tokenizer already in use, with no
  // read_document around it to catch it.
  try {
    return read_value(cx, out);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

Status read_command(std::string_view text, JsonOptions options, hotkeys::Command& out) {
  return read_document(text, options, out);
}

Status read_hotkeys(std::string_view text, JsonOptions options, std::vector<hotkeys::Hotkey>& out, Where* where) {
  return read_document(text, options, out, where);
}

std::string write_hotkeys(std::span<const hotkeys::Hotkey> hotkeys) {
  std::string out;
  Writer writer(out);
  walk::write_list(writer, hotkeys);
  return out;
}

std::string write_command(const hotkeys::Command& command) {
  std::string out;
  Writer writer(out);
  walk::write_value(writer, command);
  return out;
}

}  // namespace zimbrel::config::json
