/*
 * Splits one socket request line into blank-separated words and reads single words as numbers, key
 * codes, modifier flags and bundle identifiers. RequestLine holds views into the caller's line, so
 * the line must stay alive while its words are used.
 */
#include "sim/request_line.hpp"

#include "vocab/event_tap/keys.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::sim {

// Only ' ' separates words, and runs of blanks give no empty words: "  key  a " becomes "key" and
// "a". Tabs stay inside words.
RequestLine::RequestLine(std::string_view line) : line_(line) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) words_.push_back(line.substr(i, j - i));
    i = j;
  }
}

// Skips `n` words again over the original line instead of joining words, so inner blanks survive:
// rest(1) of "pick Save  As" is "Save  As".
std::string_view RequestLine::rest(std::size_t n) const {
  std::size_t i = 0;
  for (std::size_t w = 0; w < n; ++w) {
    while (i < line_.size() && line_[i] == ' ') ++i;
    while (i < line_.size() && line_[i] != ' ') ++i;
  }
  while (i < line_.size() && line_[i] == ' ') ++i;
  return line_.substr(i);
}

std::optional<std::uint16_t> key_code(std::string_view name_or_code) {
  // A key name is tried before a number, so a word that is both resolves as the name.
  if (auto key = describe::from_name<event_tap::keys::Code>(name_or_code)) return static_cast<std::uint16_t>(*key);
  return request_number<std::uint16_t>(name_or_code);
}

std::expected<std::uint64_t, std::string_view> modifier_flags(std::string_view written) {
  // Raw flags need the "0x" prefix. A plain decimal such as "256" falls through and fails as an
  // unknown modifier name.
  if (auto n = request_number<std::uint64_t>(written); n && written.starts_with("0x")) return *n;
  std::vector<event_tap::keys::Modifier> held;
  std::size_t i = 0;
  // `<=` lets the last word after the final separator be read. Empty pieces, as in "cmd++opt" or
  // "cmd + opt", are skipped.
  while (i <= written.size()) {
    std::size_t j = written.find_first_of("+ ", i);
    if (j == std::string_view::npos) j = written.size();
    auto m = written.substr(i, j - i);
    if (!m.empty()) {
      auto modifier = describe::from_name<event_tap::keys::Modifier>(m);
      if (!modifier) return std::unexpected(m);
      held.push_back(*modifier);
    }
    i = j + 1;
  }
  return event_tap::keys::event_flags(held);
}

std::string app_id(platform::Workspace& workspace, std::string_view word) {
  if (word == "Finder") return "com.apple.finder";
  const auto app = describe::from_name<macos::actions::App>(word);
  if (!app || *app == macos::actions::App::None) return std::string(word);
  const macos::actions::AppBundle ids = macos::actions::app_bundle(*app);
  // With no older bundle the newer one is used. Otherwise the newer one is used only when the
  // workspace locates it, and the older one is used when it does not.
  if (ids.older == nullptr || workspace.application_location(ids.newer)) return ids.newer;
  return ids.older;
}

}  // namespace zimbrel::sim
