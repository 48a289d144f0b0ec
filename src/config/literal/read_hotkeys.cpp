#include "config/literal/read_hotkeys.hpp"

namespace zimbrel::config::literal {

Result<std::vector<hotkeys::Hotkey>> read_hotkeys(std::string_view text, Options options) {
  return read_document<std::vector<hotkeys::Hotkey>>(text, options);
}

Result<hotkeys::Command> read_command(std::string_view text, Options options) {
  return read_document<hotkeys::Command>(text, options);
}

}  // namespace zimbrel::config::literal
