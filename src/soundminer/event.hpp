#pragma once
// Raw Apple events of class "SNDM" to Soundminer, sent as a one-line AppleScript.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "vocab/soundminer/soundminer.hpp"

namespace zimbrel::soundminer::soundminer {

// The longest script text we build, its NUL not counted.
inline constexpr std::size_t max_script_bytes = 63;

// The script for the event with Soundminer's version digit:
//   tell application "Soundminer v7" to «event SNDM<id>» 1
// NoSpaceLeft when it would be longer than `max_script_bytes` (an id too long for it);
// InvalidArgument when the id holds anything but printable ASCII, or a double quote, a
// backslash or a guillemet, which would change what the script does.
Result<std::string> event_script(const Event& event, char version_digit);

// Runs the event's script against the installed Soundminer (version 7, else 6). The script's
// own errors are not reported; only the script's text can fail, before anything runs.
Status execute(const Event& event);

}  // namespace zimbrel::soundminer::soundminer
