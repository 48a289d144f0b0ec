#pragma once
// The scripting service's commands this system sends, by number. No other number is sent
// (registration, 70, is the transport's own).
#include <cstdint>

namespace zimbrel::ptsl {

// clang-format off
enum class Command : std::int32_t {
  get_track_list = 3,
  apply_fade_preset = 7,
  save_session = 18,
  save_session_as = 19,
  copy_selection = 21,
  clear_selection = 23,
  clear_automation_data = 26,
  paste_special = 27,
  get_timecode_rate = 38,
  get_session_path = 43,
  create_memory_location = 68,
  get_memory_locations = 69,
  get_edit_mode = 74,
  set_edit_mode = 75,
  get_edit_tool = 76,
  set_edit_tool = 77,
  set_timeline_selection = 81,
  get_timeline_selection = 82,
  goto_memory_location = 84,
  set_track_solo = 86,
  set_track_height = 160,
};
// clang-format on

constexpr std::int32_t number(Command c) { return static_cast<std::int32_t>(c); }

}  // namespace zimbrel::ptsl
