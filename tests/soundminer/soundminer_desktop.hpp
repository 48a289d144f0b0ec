#pragma once
// A machine with Soundminer for the Soundminer tests: its "DAW" and "Transfer" menus and its
// library window, Pro Tools and RX beside it.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel::test {

struct SoundminerMachine {
  bool v7 = true;                                   // version 7 installed; else only version 6
  bool running = true;                              // the installed version runs (and is in front)
  std::string window = "Soundminer - SFX Library";  // its window's title
  int quit_ms = 0;                                  // its answer to a request to quit (< 0: never)

  std::string fixture() const {
    const std::string ui = fmt::format(
        R"("menu_bar": [
          {{"title": "DAW", "items": [{{"title": "Pro Tools"}}, {{"title": "iZotope RX 11"}}, {{"title": "    No DAW    "}}]}},
          {{"title": "Transfer", "items": [{{"title": "Spot To DAW"}}, {{"title": "Bring Into DAW"}}]}}],
        "windows": [{{"role": "AXWindow", "subrole": "AXStandardWindow", "title": "{}",
                      "children": [{{"role": "AXButton", "title": "setTransfer"}}]}}],
        "quit_ms": {})",
        window, quit_ms);
    return fmt::format(R"({{
  "frontmost": "{}",
  "apps": [
    {{"bundle_id": "com.avid.ProTools", "name": "Pro Tools", "running": true, "pid": 501,
      "menu_bar": [{{"title": "File", "items": [{{"title": "Save"}}]}}]}},
    {{"bundle_id": "com.izotope.RX11", "name": "iZotope RX 11"}},
    {{"bundle_id": "com.soundminer.v7", "name": "Soundminer", "installed": {}, "running": {}, "pid": 700, {}}},
    {{"bundle_id": "com.soundminer.v6", "name": "Soundminer v6", "running": {}, "pid": 600, {}}}
  ]
}})",
                       !running ? "com.avid.ProTools"
                       : v7     ? "com.soundminer.v7"
                                : "com.soundminer.v6",
                       v7, running && v7, ui, running && !v7, ui);
  }
};

// The journal lines that start with one of the prefixes, in order, without their process ids
// (" pid=<n>": a relaunch's number is the machine's choice).
inline std::vector<std::string> only(const std::vector<std::string>& lines, std::vector<std::string_view> prefixes) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (std::none_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return line.starts_with(p); }))
      continue;
    std::string text = line;
    if (auto at = text.find(" pid="); at != std::string::npos) text.erase(at, text.find(' ', at + 1) - at);
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace zimbrel::test
