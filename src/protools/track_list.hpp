#pragma once
// Reading the track list Pro Tools gives back: which tracks are selected, and their names as
// the service meant them (escapes decoded once, so a name goes into a later request or a
// comparison exactly as the user typed it).
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::protools::track_list {

// Whether one track object of the reply is selected: the raw text of its "is_selected"
// begins with "TAState_Set" or "Set".
bool is_selected(std::string_view track);

// The string value of the first `key` member in `object`, its escapes decoded; nothing when
// there is none or it is not a well-formed string.
std::optional<std::string> decoded_string(std::string_view object, std::string_view key);

// The decoded name of the first selected track that has a name, in the reply's order; nothing
// when no selected track has one.
std::optional<std::string> first_selected_name(std::string_view reply);

// Asks Pro Tools for its track list (get_track_list): the first selected track's name as above,
// or the exchange's error.
Result<std::optional<std::string>> first_selected_track_name();

}  // namespace zimbrel::protools::track_list
