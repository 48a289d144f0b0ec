#pragma once
// Restarting Soundminer with one of its preference profiles.
#include <cstdint>
#include <string_view>

#include "base/error.hpp"
#include "vocab/soundminer/soundminer.hpp"

namespace zimbrel::soundminer::soundminer {

// The longest wait for Soundminer to quit before its files are touched.
inline constexpr std::int64_t quit_timeout_ms = 10000;

// The profile's folder name under "Preferences/": "Ambrisk", "Quorrel", "Velt".
std::string_view profile_name(LaunchProfile profile);

// In Soundminer's support folder S ("Library/Application Support/SoundminerV<digit>" under the
// home folder):
// - S and the profile's three files in S/Preferences/<profile>/ must be there, else
//   FileNotFound (the missing one named on standard error) and nothing is done;
// - Soundminer is asked to quit and waited for (Timeout after `quit_timeout_ms`, with no file
//   touched);
// - "v<digit>Prefs.xml", "facilityprefs.xml" and "_categorylist.csv" in S become symbolic links
//   to the profile's files: a link there is replaced, anything else is moved aside to
//   "<name>.moved-aside" (or "-2", "-3", ... when taken), never deleted;
// - Ambrisk renames "ambrisk_facilitylinks.txt" to "facilitylinks.txt", the others the other
//   way; an existing target is never replaced (the rename is then left undone, with a line on
//   standard error);
// - Soundminer is launched.
// A failure with the links ends the command and leaves Soundminer quit.
Status launch(LaunchProfile profile);

}  // namespace zimbrel::soundminer::soundminer
