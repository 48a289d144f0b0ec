// The hot-key list in the real daemon: "View Hotkeys" and the `show_hotkeys` command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/daemon.hpp"
#include "support/flood.hpp"
#include "windows/last_request.hpp"
#include "windows/window_text.hpp"

namespace zimbrel::test {
namespace {

// The window is addressed by this title both in the desktop "view" request and when parsing the
// readout.
constexpr std::string_view title = "zimbrel Hotkeys";

// Polls for up to five seconds and returns the last readout even on timeout. Failure is reported
// non-fatally, with up to 3000 characters of the UI tree attached.
WindowText until(Daemon& d, const std::function<bool(const WindowText&)>& shows) {
  WindowText w;
  bool ok = eventually(
      [&] {
        w = window_text(d.desktop().request("view " + std::string(title)), title);
        return shows(w);
      },
      5s);
  EXPECT_TRUE(ok) << d.desktop().request("ui").substr(0, 3000);
  return w;
}

TEST(HotkeyList, ViewHotkeysListsTheBuiltInBindingsSortable) {
  Daemon d;
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  // Picking the menu item earlier could race start-up, before the item exists.
  ASSERT_TRUE(d.desktop().wait("status.menu", 10s));  // the status item is built last at start-up
  ASSERT_TRUE(d.desktop().ok("pick View Hotkeys"));
  // 83 is the number of built-in bindings shown with no user config.
  auto w = until(d, [](const WindowText& w) { return w.visible && w.rows.size() == 83; });
  using Row = std::vector<std::string>;
  EXPECT_NE(std::find(w.rows.begin(), w.rows.end(), Row{"u", "⌃⌥⇧⌘", "global", "Show UCS"}), w.rows.end());
  EXPECT_NE(std::find(w.rows.begin(), w.rows.end(), Row{"h", "⌃⌥⇧⌘", "global", "Show Hotkey Reference"}), w.rows.end());
  // Captured before any sort, so it can later show that sorting really reordered the rows.
  const auto registry_order = w.column(3);
  // The key and modifier cells are set in the monospaced font, the others in the system font.
  const std::string ui = d.desktop().request("ui");
  // Each column is identified by its cell font and identifier, in the form the UI dump prints
  // them.
  for (std::string_view column :
       {R"(cell_font="monospaced" identifier="key")", R"(cell_font="monospaced" identifier="mods")",
        R"(cell_font="system" identifier="apps")", R"(cell_font="system" identifier="name")"}) {
    EXPECT_NE(ui.find(column), std::string::npos) << column;
  }
  // By name, then the other way; a second show keeps the user's sort.
  auto by_name = [](const WindowText& w, bool ascending) {
    auto names = w.column(3);
    for (auto& n : names)
      std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only `sort[0]`, the primary sort key, is checked; further keys are ignored.
    return names.size() == 83 && !w.sort.empty() && w.sort[0] == (ascending ? "name:asc" : "name:desc") &&
           (ascending ? std::is_sorted(names.begin(), names.end()) : std::is_sorted(names.rbegin(), names.rend()));
  };
  // The first click on a header sorts ascending and the second click sorts descending.
  ASSERT_TRUE(d.desktop().ok("ui header name"));
  until(d, [&](const WindowText& w) { return by_name(w, true); });
  ASSERT_TRUE(d.desktop().ok("ui header name"));
  w = until(d, [&](const WindowText& w) { return by_name(w, false); });
  // Descending by name must differ from the unsorted registry order, otherwise the sort assertions
  // prove nothing.
  EXPECT_NE(w.column(3), registry_order);
  ASSERT_TRUE(d.desktop().ok("ui close"));
  until(d, [](const WindowText& w) { return !w.visible; });
  // Closed first, so the descending order seen after this show must have been kept, not left over
  // on screen.
  ASSERT_EQ(d.request(R"(EXEC {"macos":{"command":"show_hotkeys"}})"), "OK\n");
  until(d, [&](const WindowText& w) { return w.visible && by_name(w, false); });
  d.quit();
}

TEST(HotkeyList, RowsShowGlyphsModifiersMidiAndApplications) {
  Daemon d;
  // Covers duplicate modifier aliases shown once, "hyper" expanded to four glyphs, empty or absent
  // apps shown as global, duplicate apps kept, "None" as "No DAW", MIDI note and message filling
  // the key and modifier columns, no name or key shown as "—", and a key winning over MIDI.
  d.write_config("config.json", R"([
    {"name": "Return", "key": "return_key", "modifiers": ["cmd", "command", "shift"], "command": {"config": "Reload"}},
    {"name": "Hyper", "key": "return_key", "modifiers": ["hyper"]},
    {"name": "F13", "key": "f13", "apps": []},
    {"name": "Space", "key": "space", "apps": ["Protools", "Protools"]},
    {"name": "Esc", "key": "escape", "apps": ["None"]},
    {"name": "Volume", "midi": {"msg": "CC", "note": 7}, "modifiers": ["cmd"], "apps": ["Rx", "Spectralayers"]},
    {"name": "Low", "midi": {"msg": "NoteOn", "note": 0}},
    {"multitap": {"items": [{"name": "Reverse"}]}},
    {"key": "f2", "name": "Both", "midi": {"msg": "NoteOff", "note": 60}}
  ])");
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  ASSERT_EQ(d.request(R"(EXEC {"macos":{"command":"show_hotkeys"}})"), "OK\n");
  // Only the row count is awaited; the exact rows are compared below.
  auto w = until(d, [](const WindowText& w) { return w.rows.size() == 9; });
  using Row = std::vector<std::string>;
  // Rows appear in config order.
  const std::vector<Row> expected{
      {"⏎", "⇧⌘", "global", "Return"},      {"⏎", "⌃⌥⇧⌘", "global", "Hyper"},
      {"f13", "", "global", "F13"},         {"space", "", "Pro Tools, Pro Tools", "Space"},
      {"esc", "", "    No DAW    ", "Esc"}, {"7", "CC", "iZotope RX 11, SpectraLayers", "Volume"},
      {"0", "NoteOn", "global", "Low"},     {"—", "", "global", "—"},
      {"f2", "", "global", "Both"},
  };
  EXPECT_EQ(w.rows, expected);
  // Numbers inside texts sort by value: f2 before f13.
  ASSERT_TRUE(d.desktop().ok("ui header key"));
  until(d, [](const WindowText& w) {
    auto keys = w.column(0);
    auto f2 = std::find(keys.begin(), keys.end(), "f2");
    auto f13 = std::find(keys.begin(), keys.end(), "f13");
    // The "—" row sorts first, and "f2" must come before "f13", which plain character order would
    // reverse.
    return !w.sort.empty() && keys.size() == 9 && keys.front() == "—" && f13 != keys.end() && f2 < f13;
  });
  d.quit();
}

TEST(HotkeyList, AFloodOfShowsIsAnsweredAndTheListShowsTheLastShowsRows) {
  Daemon d;
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  constexpr std::string_view show = R"(EXEC {"macos":{"command":"show_hotkeys"}})";
  constexpr int clients = 4, each = 200;
  // `flood` returns the number of answered requests, so every one of the 800 shows must be
  // answered.
  EXPECT_EQ(flood(d, clients, each, [&](int) { return std::string(show); }), clients * each);
  // Other bindings, then one show more: whatever of the flood is still waiting gives way to it.
  d.write_config("config.json", R"([{"name": "Only", "key": "f13", "command": {"config": "Reload"}}])");
  ASSERT_EQ(d.request(R"(EXEC {"config":"Reload"})"), "OK\n");
  ASSERT_TRUE(eventually([&] { return d.request("LIST") == "Only\n"; }, 5s));
  // A late show left over from the flood could still paint the old rows, so the show is repeated
  // until the single new row stays on screen.
  EXPECT_TRUE(asked_until_shown(
      d, show, [&] { return window_text(d.desktop().request("view " + std::string(title)), title); },
      [](const WindowText& w) {
        return w.visible && w.rows == std::vector<std::vector<std::string>>{{"f13", "", "global", "Only"}};
      }));
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
