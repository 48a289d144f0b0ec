#pragma once
// The queries whose replies are searched as raw text (raw_scan.hpp), sent with `send`: no
// reply and an error reply are both SendFailed, and nothing is printed.
#include <string>

#include "base/error.hpp"

namespace zimbrel::ptsl {

// The bodies, written by the body writer: every track in one page; no fields; the
// selection in samples.
Result<std::string> track_list_body();
Result<std::string> memory_locations_body();
Result<std::string> selection_in_samples_body();

// get_track_list, get_memory_locations, and get_timeline_selection in samples.
Result<std::string> get_track_list();
Result<std::string> get_memory_locations();
Result<std::string> get_selection_in_samples();

}  // namespace zimbrel::ptsl
