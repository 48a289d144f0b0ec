/*
 * Binds the generic document reader to the binding list and to a single command, which share
 * read_document's parse-then-commit rules.
 */
#include "config/literal/read_hotkeys.hpp"

namespace zimbrel::config::literal {

Status read_hotkeys(std::string_view text, Options options, std::vector<hotkeys::Hotkey>& out, Where* where) {
  return read_document(text, options, out, where);
}

Status read_command(std::string_view text, Options options, hotkeys::Command& out) {
  return read_document(text, options, out);
}

}  // namespace zimbrel::config::literal
