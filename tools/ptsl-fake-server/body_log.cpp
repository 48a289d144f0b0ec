/*
 * Turns the recorded requests into one line each, in recorded order, for comparison with golden
 * text. An undecodable request is always listed, even when registrations are skipped.
 */
#include "body_log.hpp"

namespace ptsl_fake {

std::string body_log(const std::vector<Received>& requests, bool skip_registration) {
  std::string out;
  for (const auto& r : requests) {
    if (!r.decoded) {
      out += "? (undecodable)\n";
      continue;
    }
    if (skip_registration && r.fields.command == 70) continue;
    out += std::to_string(r.fields.command) + " " + (r.fields.has_body ? r.fields.body : "(none)") + "\n";
  }
  return out;
}

}  // namespace ptsl_fake
