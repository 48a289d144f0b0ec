#pragma once
// The Pro Tools timeline selection as two time codes, read and written through the command
// layer.
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "protools/timecode.hpp"
#include "ptsl/value_sets.hpp"

namespace zimbrel::protools::timecode {

// The frame base of a session's time-code rate: drop-frame rates count frames as their
// nominal rate does. Nothing for STCRate_Unknown.
std::optional<std::int64_t> frame_base(ptsl::STCRate rate);

struct Selection {
  Timecode in;
  Timecode out;

  // The selection in Pro Tools, at the session's rate, as read (not normalised). Asks for
  // the rate every time: get_timecode_rate, then get_timeline_selection in time code.
  // MissingField when a reply lacks the rate or an edge; UnknownTimecodeRate when the
  // session's rate has no frame base; the exchanges' and from_str's errors.
  static Result<Selection> get();

  // Prints "set_sel: st=<in> et=<out>" and sets the selection (in time code) from `in` to
  // `out`, with play start and pre-roll start at `in` and post-roll stop at `out`.
  Status set() const;

  // Snaps both edges to whole frames (halves away from zero) when `snap`, then moves each edge
  // `frames` outward (inward for a negative count) and carries it back into range. Nothing is
  // sent; the normalize errors of the edge that fails.
  Status widen(bool snap, double frames);

  bool operator==(const Selection&) const = default;
};

}  // namespace zimbrel::protools::timecode
