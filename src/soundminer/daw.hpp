#pragma once
// The DAW Soundminer transfers to: the titles of its "DAW" menu, and choosing one.
#include <string_view>

#include "vocab/macos/actions.hpp"
#include "vocab/soundminer/soundminer.hpp"

namespace zimbrel::soundminer::soundminer {

// The item under Soundminer's "DAW" menu that stands for the application ("    No DAW    ",
// four spaces on each side, for `None`).
std::string_view daw_title(macos::actions::App daw);

// Presses "DAW" > the DAW's title in the frontmost application's menu bar and writes
// "Success: true" or "Success: false" (whether it was pressed) to standard error, without a
// line end. Never fails.
void select_daw(const SelectDaw& select);

}  // namespace zimbrel::soundminer::soundminer
