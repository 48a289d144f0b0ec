#pragma once
// The session's tracks as the track-list query gives them, one record per object of the
// reply's "track_list" array, in list order. Facts are read from each object's raw text with
// the raw scanners; the name and the id, which go into later requests, are decoded once
// (escapes such as \" and \\ become the characters they stand for), so the body writer's own
// escaping is the only one they get.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace zimbrel::protools::tracks {

struct Track {
  std::optional<std::string> name;    // absent when the object has no string "name"
  std::optional<std::string> id;      // absent when the object has no string "id"
  std::optional<std::string> height;  // raw, e.g. "THeight_Mini"
  bool selected = false;              // "is_selected" starts with "TAState_Set" or "Set"
  bool hidden = false;                // "is_hidden" starts with "TAState_Set"
  bool folder = false;                // "type" holds "Folder"
  bool soloed = false;                // "is_soloed": followed (past white space) by a "t"
};

// The tracks of a reply's text. SyntaxError or UnexpectedEndOfInput when a name or id string
// is not well-formed JSON text; OutOfMemory.
Result<std::vector<Track>> parse(std::string_view reply);

// Asks the scripting service for every track (get_track_list) and parses the reply:
// SendFailed without a reply or for an error reply.
Result<std::vector<Track>> read();

}  // namespace zimbrel::protools::tracks
