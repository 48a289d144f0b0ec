#pragma once
// Spotting the sound selected in Soundminer into a DAW.
#include "base/error.hpp"
#include "vocab/soundminer/soundminer.hpp"

namespace zimbrel::soundminer::soundminer {

// Brings Soundminer forward (launching it, and the DAW first with `launch`), waits a short while
// for its window (none: success with nothing done), sends the events of the switches that are
// set ("refo", "orig", "sprn"), chooses the DAW, with `selection` widens the Pro Tools
// selection to the "BG" markers around it plus one frame on each side, then presses
// "Transfer" > `command`. `launch` without a DAW launches nothing. Errors of the events, the
// marker search and the selection end the command at that step.
Status send_to_daw(const SendToDaw& send);

}  // namespace zimbrel::soundminer::soundminer
