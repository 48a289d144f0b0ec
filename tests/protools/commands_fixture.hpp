#pragma once
// Pro Tools commands run in the test's own process against the built-in simulated machine
// and a fake scripting service: what they did is the service's request log and the
// machine's journal.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "protools/fake_service.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::test {

class ProToolsCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.running()); }

  // Every request answered at 29.97 drop (frame base 30), and the selection read in time code
  // as the ten seconds from the one-hour mark.
  void timecode_selection() {
    service.reply_file(38, "timecode_rate.json", true);
    service.reply_file(82, "selection_timecode.json");
  }

  // The journal's effects on other applications since the desktop was set up: key and mouse
  // posts, menu and button presses, windows opened.
  std::vector<std::string> effects() const {
    std::vector<std::string> out;
    for (auto& line : desk.lines())
      for (std::string_view kind : {"key.post ", "mouse.post ", "menu.press ", "button.press ", "window.open "})
        if (line.starts_with(kind)) out.push_back(line);
    return out;
  }

  InstalledDesktop desk;
  FakeService service;
};

// The request that sets the selection from `in` to `out` (in time code) with play start and
// pre-roll at `in` and post-roll at `out`.
inline std::string set_sel(std::string_view in, std::string_view out) {
  return fmt::format(
      "81 "
      "{{\"play_start_marker_time\":\"{0}\",\"in_time\":\"{0}\",\"out_time\":\"{1}\",\"pre_roll_start_time\":\"{0}\","
      "\"post_roll_stop_time\":\"{1}\",\"pre_roll_enabled\":\"TBool_False\",\"post_roll_enabled\":\"TBool_False\","
      "\"update_video_to\":\"TUVideo_In\",\"propagate_to_satellites\":\"TBool_False\","
      "\"location_type\":\"TLType_TimeCode\"}}\n",
      in, out);
}

// The same with the in and out times alone.
inline std::string span(std::string_view in, std::string_view out) {
  return fmt::format(
      "81 {{\"in_time\":\"{}\",\"out_time\":\"{}\",\"pre_roll_enabled\":\"TBool_False\","
      "\"post_roll_enabled\":\"TBool_False\",\"update_video_to\":\"TUVideo_In\","
      "\"propagate_to_satellites\":\"TBool_False\",\"location_type\":\"TLType_TimeCode\"}}\n",
      in, out);
}

inline std::string fade(std::string_view preset) {
  return fmt::format("7 {{\"fade_preset_name\":\"{}\",\"auto_adjust_bounds\":true}}\n", preset);
}

// A key press posted to Pro Tools' process (pid 501 on the built-in machine).
inline std::vector<std::string> key(int code, unsigned flags = 0) {
  return {fmt::format("key.post pid=501 code={} flags={:#x} down", code, flags),
          fmt::format("key.post pid=501 code={} flags={:#x} up", code, flags)};
}

inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace zimbrel::test
