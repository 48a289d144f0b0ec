#pragma once
// The DAW Soundminer transfers to: choosing one from its "DAW" menu.
#include <string_view>

#include "vocab/macos/actions.hpp"
#include "vocab/soundminer/soundminer.hpp"

namespace zimbrel::soundminer::soundminer {

// Presses "DAW" > the DAW's name in the frontmost application's menu bar and writes
// "Success: true" or "Success: false" (whether it was pressed) to standard error, as a line.
// Never fails.
void select_daw(const SelectDaw& select);

}  // namespace zimbrel::soundminer::soundminer
