/*
 * Runs the marker commands: Goto goes to execute, while quickmarker checks number plus offset
 * against 32 bits. It then either jumps to that memory location or creates one over the current
 * time-code selection.
 */
#include "protools/marker_commands.hpp"

#include <limits>
#include <string>
#include <variant>

#include "protools/markers.hpp"
#include "ptsl/operations.hpp"

namespace zimbrel::protools::markers {

namespace {

struct Branches {
  Status operator()(const QuickMarker& q) const { return quickmarker(q); }
  Status operator()(const Goto& g) const { return execute(g); }
};

}  // namespace

Status quickmarker(const QuickMarker& q) {
  // Widened to 64 bits so the sum cannot wrap: number 4294967295 with offset 1 gives 4294967296,
  // which the next line rejects.
  const std::uint64_t sum = std::uint64_t{q.number} + q.offset;
  if (sum > std::numeric_limits<std::uint32_t>::max()) return fail(Error::Overflow);
  const auto number = static_cast<std::uint32_t>(sum);
  if (q.action == QuickMarker::Action::GoTo) return ptsl::goto_memory_location(number);

  auto sel = ptsl::get_timeline_selection(ptsl::TimelineSelectionQuery{.location_type = ptsl::TLType::TimeCode});
  if (!sel) return std::unexpected<Error>(sel.error());
  if (!sel->in_time || !sel->out_time) return fail(Error::MissingField);
  // The default name uses q.number without the offset, so number 3 with offset 10 creates location
  // 13 named "QUICKMARKER 3".
  return ptsl::create_memory_location(ptsl::MemoryLocation{
      .number = number,
      .name = q.name ? *q.name : "QUICKMARKER " + std::to_string(q.number),
      .start_time = *sel->in_time,
      .end_time = *sel->out_time,
      .color_index = static_cast<std::int32_t>(q.color),
  });
}

Status run(const Commands& command) { return std::visit(Branches{}, command.value); }

}  // namespace zimbrel::protools::markers
