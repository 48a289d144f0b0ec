#pragma once
// The Pro Tools `marker` commands: numbered quick markers and marker navigation.
#include <cstdint>

#include "base/error.hpp"
#include "vocab/protools/markers.hpp"

namespace zimbrel::protools::markers {

Status run(const Commands& command);

// GoTo: moves to the memory location `number` + `offset`. Set: makes a marker of that number
// over the current selection, named `name` or "QUICKMARKER <number>", in `color`. Overflow,
// before anything is sent, when the sum does not fit 32 bits unsigned; MissingField when the
// selection's reply lacks "in_time" or "out_time".
Status quickmarker(const QuickMarker& q);

}  // namespace zimbrel::protools::markers
