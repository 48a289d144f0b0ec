/*
 * Builds a one-line AppleScript that sends Soundminer a raw SNDM event carrying a 1 or 0
 * parameter, and runs it. event_script checks the length first, then the id's bytes, and builds
 * the text in a buffer reserved to its exact size. execute takes the version digit from
 * installed_version at each call and discards the script's outcome.
 */
#include "soundminer/event.hpp"

#include "macos/applescript.hpp"
#include "soundminer/version.hpp"

namespace zimbrel::soundminer::soundminer {

namespace {

// Printable ASCII that cannot end the chevron or the script's quoting.
bool safe_id(std::string_view id) {
  for (unsigned char c : id) {
    // Rejecting every byte above 0x7e also rejects the UTF-8 bytes of the guillemets.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

Result<std::string> event_script(const Event& event, char version_digit) {
  constexpr std::string_view head = "tell application \"Soundminer v";
  constexpr std::string_view middle = "\" to \u00abevent SNDM";
  constexpr std::string_view tail = "\u00bb ";
  // The version digit and the parameter digit count one byte each, and each guillemet counts two
  // bytes in UTF-8.
  const std::size_t size = head.size() + 1 + middle.size() + event.id.size() + tail.size() + 1;
  if (size > max_script_bytes) return fail(Error::NoSpaceLeft);
  if (!safe_id(event.id)) return fail(Error::InvalidArgument);
  std::string text;
  text.reserve(size);
  text.append(head);
  text.push_back(version_digit);
  text.append(middle);
  text.append(event.id);
  text.append(tail);
  text.push_back(event.param ? '1' : '0');
  return text;
}

Status execute(const Event& event) {
  auto script = event_script(event, installed_version().digit);
  if (!script) return fail(script.error());
  (void)macos::run_applescript(*script);
  return {};
}

}  // namespace zimbrel::soundminer::soundminer
