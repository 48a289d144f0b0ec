#pragma once
// Toggles: the edit mode, the edit tool, the grabber, and switching between Pro Tools and a
// companion application.
#include "base/error.hpp"
#include "vocab/protools/protools.hpp"

namespace zimbrel::protools::protools {

// Flips what `which` names. Scripting-service failures (and replies that do not read) are the
// command's; focusing, menu presses and key presses never fail it. Nothing is launched.
Status toggle(Toggle which);

}  // namespace zimbrel::protools::protools
