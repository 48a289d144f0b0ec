#pragma once
// Marker navigation: the timeline selection moved to the memory-location starts around it.
#include "base/error.hpp"
#include "vocab/protools/markers.hpp"

namespace zimbrel::protools::markers {

// Moves the selection to the next marker start after it, the previous one before it, or the
// span between them (the `goto` command), working in samples and in the replies' raw text:
// - the selection is read in samples; a reply without "in_time" or "out_time", or with an
//   empty "in_time", leaves everything as it is (success);
// - the memory locations count when they have a "start_time" (and, with a ruler, a
//   "track_name" equal to it byte for byte); a start at either edge of the selection is
//   neither before nor after it;
// - with no marker on a side, that side's edge stands in for it;
// - `select` keeps the other edge (as Pro Tools wrote it) with Next and Prev.
// SendFailed when a query gets no reply or an error reply; InvalidCharacter or Overflow for
// an edge that is not an unsigned 64-bit decimal number; the result of setting the
// selection.
Status execute(const Goto& go);

}  // namespace zimbrel::protools::markers
