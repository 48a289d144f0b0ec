/*
 * Picks the struct-literal or JSON configuration file in a folder, reads it whole and parses it
 * into a binding list. Failures to open or read the file come back as errors, while parse failures
 * come back as an empty optional.
 */
#include "config/load.hpp"

#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "config/file_io.hpp"
#include "config/json.hpp"
#include "config/literal/read_hotkeys.hpp"

namespace zimbrel::config {

namespace {

// "config.zon": the struct-literal reader, unknown fields rejected.
Status read_zon(std::string_view text, std::vector<hotkeys::Hotkey>& out) {
  return literal::read_hotkeys(text, literal::Options{}, out);
}

}  // namespace

Result<std::optional<std::vector<hotkeys::Hotkey>>> read_bindings(std::string_view dir) {
  base::UniqueFd folder;
  if (auto st = file_io::open_dir(dir, folder); !st) return std::unexpected<Error>(st.error());
  // The choice rests on existence alone, so a config.zon that cannot be read hides a readable
  // config.json.
  const bool zon = file_io::exists_in(folder, "config.zon");
  std::string text;
  if (auto read = file_io::read_regular(folder, zon ? "config.zon" : "config.json", text); !read)
    return std::unexpected<Error>(read.error());

  std::vector<hotkeys::Hotkey> list;
  // The parse status is dropped: any parse failure becomes nullopt, never an error.
  if (auto st = zon ? read_zon(text, list) : json::read_hotkeys(text, file_policy, list); !st) return std::nullopt;
  return list;
}

}  // namespace zimbrel::config
