#pragma once
// Putting Pro Tools' clip list, nudge value and scrolling into the working state.
#include "base/error.hpp"

namespace zimbrel::protools::protools {

// Clip filter: subsequently added clips included; clip list sorted by file modification date,
// descending, by clip type; dropped left to right; page scrolling; a nudge of half a frame.
// No step's result is looked at: always succeeds.
Status prefs();

}  // namespace zimbrel::protools::protools
