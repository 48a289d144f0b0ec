#pragma once
// Session version-up: the session saved under its next version name beside itself, and the
// previous session file moved into the folder "zOLD" there.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "vocab/protools/protools.hpp"

namespace zimbrel::protools::protools {

// The next version's name for a session file name without its extension, with `tag` when
// given. The name splits at "_": a number leading the second-to-last part goes up by one (and
// `tag` replaces the last part); otherwise a numeric last part goes up by one (and `tag` is
// added); otherwise "01" is added (then `tag`). Numbers are written with at least two digits.
// Overflow for a number past 64 bits or without a successor, NoSpaceLeft for a new number with
// more digits than a name may carry.
Result<std::string> next_version_name(std::string_view stem, const std::optional<std::string>& tag);

// Saves the session, saves it again under the next version's name in its folder, then moves
// the old session file into "zOLD" beside it (created when missing). A file of that name
// already in "zOLD" is never replaced: the command ends with PathAlreadyExists, the new
// session saved and the old file where it was. A tag holding "/" or NUL, and a session path
// that is not absolute or names no file, are InvalidArgument before anything is saved or
// moved. Any failure ends the command at its step; earlier steps stay done.
Status version_up(const VersionUp& command);

}  // namespace zimbrel::protools::protools
