// Reads the input as a "config.json" binding list (strict) and as an "EXEC" command
// (tolerant). Whatever is accepted is written back and must read again and write the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/json.hpp"

using namespace zimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<hotkeys::Hotkey> list;
  if (config::json::read_hotkeys(text, config::file_policy, list)) {
    const std::string written = config::json::write_hotkeys(list);
    std::vector<hotkeys::Hotkey> again;
    if (!config::json::read_hotkeys(written, config::file_policy, again)) std::abort();
    if (config::json::write_hotkeys(again) != written) std::abort();
  }
  hotkeys::Command command;
  if (config::json::read_command(text, config::request_policy, command)) {
    const std::string written = config::json::write_command(command);
    hotkeys::Command again;
    if (!config::json::read_command(written, config::file_policy, again)) std::abort();
    if (config::json::write_command(again) != written) std::abort();
  }
  // The tokenizer alone, over any value, with skipping.
  config::json::Tokenizer tokens(text);
  (void)tokens.skip_value();
  (void)tokens.finish();
  return 0;
}
