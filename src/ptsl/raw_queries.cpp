/*
 * Builds the bodies of three fixed queries with the body writer and sends each under its command's
 * number, returning the reply text unread. A body the writer fails to produce ends the query
 * before anything is sent.
 */
#include "ptsl/raw_queries.hpp"

#include "ptsl/body_writer.hpp"
#include "ptsl/commands.hpp"
#include "ptsl/exchange.hpp"
#include "ptsl/requests.hpp"

namespace zimbrel::ptsl {

namespace {

// Passes a failed body's error through unchanged, so `send` is only reached with a written body.
Result<std::string> send_body(Command c, const Result<std::string>& body) {
  if (!body) return std::unexpected<Error>(body.error());
  return send(number(c), *body);
}

}  // namespace

Result<std::string> track_list_body() { return write_body(TrackListRequest{}); }
Result<std::string> memory_locations_body() { return write_body(Empty{}); }
Result<std::string> selection_in_samples_body() {
  // Only the location type is set; `time_scale` stays absent and is left out of the body.
  return write_body(TimelineSelectionQuery{.location_type = TLType::Samples});
}

Result<std::string> get_track_list() { return send_body(Command::get_track_list, track_list_body()); }
Result<std::string> get_memory_locations() { return send_body(Command::get_memory_locations, memory_locations_body()); }
Result<std::string> get_selection_in_samples() {
  return send_body(Command::get_timeline_selection, selection_in_samples_body());
}

}  // namespace zimbrel::ptsl
