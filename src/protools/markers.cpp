/*
 * Moves the timeline selection to the nearest memory-location starts around it. execute reads both
 * edges in samples, passes every matching marker start through take into a Span, then picks new
 * edges from prev and next. Where a side has no marker, that side's own edge is used, and the
 * result is sent as a sample selection.
 */
#include "protools/markers.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "config/number_text.hpp"
#include "ptsl/operations.hpp"
#include "ptsl/raw_queries.hpp"
#include "ptsl/raw_scan.hpp"

namespace zimbrel::protools::markers {

namespace {

// A sample position: digits (underscores between them), an optional leading "+".
Result<std::uint64_t> read_samples(std::string_view text) {
  // parse_integer_text reports a sign and a magnitude, so a minus is refused here first; otherwise
  // "-5" would read as 5.
  if (!text.empty() && text[0] == '-') return fail(Error::InvalidCharacter);
  auto it = config::parse_integer_text(text);
  if (!it) return std::unexpected<Error>(it.error());
  return it->magnitude;
}

// The selection's edges and the nearest marker starts outside them.
struct Span {
  std::uint64_t in = 0;
  std::uint64_t out = 0;
  std::optional<std::uint64_t> prev;  // the largest start before `in`
  std::optional<std::uint64_t> next;  // the smallest start after `out`
};

// A start strictly after out competes for next, where the smallest wins, and one strictly before
// in competes for prev, where the largest wins. With in 100 and out 200, starts 250 then 220 leave
// next at 220, and 200 is dropped.
void take(Span& span, std::uint64_t s) {
  if (s > span.out) {
    if (!span.next || s < *span.next) span.next = s;
  } else if (s < span.in) {
    if (!span.prev || s > *span.prev) span.prev = s;
  }
}

}  // namespace

Status execute(const Goto& go) {
  auto selection = ptsl::get_selection_in_samples();
  if (!selection) return std::unexpected<Error>(selection.error());
  const auto in_text = ptsl::json::getString(*selection, "in_time");
  if (!in_text) return {};
  const auto out_text = ptsl::json::getString(*selection, "out_time");
  if (!out_text || in_text->empty()) return {};
  Span span;
  auto in = read_samples(*in_text);
  if (!in) return std::unexpected<Error>(in.error());
  auto out = read_samples(*out_text);
  if (!out) return std::unexpected<Error>(out.error());
  span.in = *in;
  span.out = *out;

  auto locations = ptsl::get_memory_locations();
  if (!locations) return std::unexpected<Error>(locations.error());
  for (auto it = ptsl::json::objects(*locations, "memory_locations"); it.next();) {
    // A location with no track_name, or a different one, is skipped, since an empty optional never
    // equals the ruler's text.
    if (go.ruler && it.getString("track_name") != std::optional<std::string_view>(*go.ruler)) continue;
    const auto start = it.getString("start_time");
    if (!start) continue;
    if (auto s = read_samples(*start)) take(span, *s);
  }

  try {
    // With a selection of 100 to 200 and markers at 50 and 300, p is "50" and n is "300"; with no
    // marker after 200, n would be "200".
    const std::string p = std::to_string(span.prev.value_or(span.in));
    const std::string n = std::to_string(span.next.value_or(span.out));
    std::string first, in_time, out_time, last;
    using D = Goto::Direction;
    switch (go.direction) {
      case D::Next:
        first = n;
        // With select, Next keeps the original in edge text and stretches out to the marker;
        // without it, the selection collapses onto the marker.
        in_time = go.select ? std::string(*in_text) : n;
        out_time = n;
        last = n;
        break;
      case D::Prev:
        first = p;
        in_time = p;
        out_time = go.select ? std::string(*out_text) : p;
        last = out_time;
        break;
      case D::Between:
        first = p;
        in_time = p;
        out_time = n;
        last = n;
        break;
    }
    return ptsl::set_timeline_selection(ptsl::timeline_selection(
        ptsl::TLType::Samples,
        {.play_start = first, .in = in_time, .out = out_time, .pre_roll_start = in_time, .post_roll_stop = last}));
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::protools::markers
