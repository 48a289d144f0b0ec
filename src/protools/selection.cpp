/*
 * Reads and writes the timeline selection as two Timecode values. get maps the session's rate to a
 * frame base and parses both edges at that base. set formats the edges and sends a time-code
 * selection. widen changes the edges locally and leaves sending to set.
 */
#include "protools/selection.hpp"

#include <fmt/format.h>

#include <cmath>
#include <new>
#include <string>

#include "base/log.hpp"
#include "ptsl/operations.hpp"

namespace zimbrel::protools::timecode {

std::optional<std::int64_t> frame_base(ptsl::STCRate rate) {
  using R = ptsl::STCRate;
  switch (rate) {
    case R::Fps23976:
    // Fractional rates share the frame base of their nominal whole rate: 23.976 counts 24 frames
    // per second, and 29.97 drop counts 30.
    case R::Fps24: return 24;
    case R::Fps25: return 25;
    case R::Fps2997:
    case R::Fps2997Drop:
    case R::Fps30:
    case R::Fps30Drop: return 30;
    case R::Fps47952:
    case R::Fps48: return 48;
    case R::Fps50: return 50;
    case R::Fps5994:
    case R::Fps5994Drop:
    case R::Fps60:
    case R::Fps60Drop: return 60;
    case R::Fps100: return 100;
    case R::Fps11988:
    case R::Fps11988Drop:
    case R::Fps120:
    case R::Fps120Drop: return 120;
    case R::Unknown: break;
  }
  return std::nullopt;
}

Result<Selection> Selection::get() {
  auto rate = ptsl::get_timecode_rate();
  if (!rate) return std::unexpected<Error>(rate.error());
  // The rate is read before the selection because each edge's Timecode keeps the base as its fps
  // for later normalize calls.
  if (!rate->current_setting) return fail(Error::MissingField);
  const auto base = frame_base(*rate->current_setting);
  if (!base) return fail(Error::UnknownTimecodeRate);

  auto reply = ptsl::get_timeline_selection(ptsl::TimelineSelectionQuery{.location_type = ptsl::TLType::TimeCode});
  if (!reply) return std::unexpected<Error>(reply.error());
  if (!reply->in_time) return fail(Error::MissingField);
  auto in = Timecode::from_str(*reply->in_time, *base);
  if (!in) return std::unexpected<Error>(in.error());
  if (!reply->out_time) return fail(Error::MissingField);
  auto out = Timecode::from_str(*reply->out_time, *base);
  if (!out) return std::unexpected<Error>(out.error());
  return Selection{*in, *out};
}

Status Selection::set() const {
  auto st = in.to_str();
  if (!st) return std::unexpected<Error>(st.error());
  auto et = out.to_str();
  if (!et) return std::unexpected<Error>(et.error());
  try {
    log::write(fmt::format("set_sel: st={} et={}\n", *st, *et));
    return ptsl::set_timeline_selection(ptsl::timeline_selection(
        ptsl::TLType::TimeCode,
        {.play_start = *st, .in = *st, .out = *et, .pre_roll_start = *st, .post_roll_stop = *et}));
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

// Example at 25 fps with snap and 2 frames: in 00:00:01:00.4 rounds to frame 0, drops to -2 and
// normalizes to 00:00:00:23. Out 00:00:02:24.6 rounds to 25, rises to 27 and becomes 00:00:03:02.
Status Selection::widen(bool snap, double frames) {
  if (snap) {
    in.frames = std::round(in.frames);
    out.frames = std::round(out.frames);
  }
  // A count of zero returns before normalize, so edges as read stay unnormalized.
  if (frames == 0) return {};
  in.frames -= frames;
  if (auto st = in.normalize(); !st) return st;
  out.frames += frames;
  return out.normalize();
}

}  // namespace zimbrel::protools::timecode
