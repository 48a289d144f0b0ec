// The bridge as the real daemon uses it: `macos` commands sent over the control socket act on
// a simulated desktop given by a fixture file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/journal.hpp"
#include "support/daemon.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

constexpr const char* kMachine = R"({
  "apps": [
    {"bundle_id": "com.avid.ProTools", "running": true, "pid": 501},
    {"bundle_id": "com.izotope.RX10", "running": true, "pid": 710},
    {"bundle_id": "com.cockos.reaper", "location": "/Applications/REAPER.app"}
  ],
  "frontmost": "com.izotope.RX10",
  "mouse": [10, 20],
  "volumes": [
    {"path": "/", "name": "Macintosh HD", "internal": true},
    {"path": "/Volumes/FX \"2\"", "name": "FX \"2\"", "internal": false},
    {"path": "/Volumes/NAS", "name": "NAS", "local": false}
  ]
})";

TEST(BridgeDaemon, MacosCommandsReachTheDesktop) {
  Daemon d(Support::parent);
  d.use_machine(kMachine);
  d.start_serving();
  Desktop desktop = d.desktop();

  auto seq = desktop.last_seq();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"eject_all_drives"}})"),
            "OK\n");
  const std::string script = R"(tell application "Finder" to eject {disk "FX \"2\""})";
  EXPECT_TRUE(desktop.wait("applescript " + zimbrel::sim::journal_escape(script), 5s, seq));
  EXPECT_TRUE(desktop.wait("volume.eject FX \"2\"", 5s, seq));

  // AppleScript text with a NUL is refused whole; the next script runs.
  seq = desktop.last_seq();
  EXPECT_EQ(
      d.request("EXEC "
                R"({"macos":{"command":"applescript","app":"Protools","text":"first\u0000do shell script \"x\""}})"),
      "OK\n");
  EXPECT_TRUE(d.program->wait_stderr("socket exec failed: error.InvalidArgument\n", 5s)) << d.program->stderr_text();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"applescript","app":"Protools","text":"beep"}})"),
            "OK\n");
  ASSERT_TRUE(desktop.wait("applescript beep", 5s, seq));
  for (const auto& line : desktop.events(seq)) EXPECT_EQ(line.find("applescript first"), std::string::npos) << line;

  // A key press to a background Pro Tools, with Command and Shift.
  seq = desktop.last_seq();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"keypress","app":"Protools","key":"s","modifiers":["cmd","shift"]}})"),
            "OK\n");
  EXPECT_TRUE(desktop.wait("key.post pid=501 code=1 flags=0x120000 up", 5s, seq));

  // Launch, then quit.
  seq = desktop.last_seq();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"launch","app":"Reaper"}})"),
            "OK\n");
  EXPECT_TRUE(desktop.wait("app.launch com.cockos.reaper", 5s, seq));
  seq = desktop.last_seq();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"quit","app":"Rx"}})"),
            "OK\n");
  EXPECT_TRUE(desktop.wait("app.terminate com.izotope.RX10 pid=710", 5s, seq));

  // Quit may take the desktop's reply with it: the exit status is what counts.
  d.quit();
}

TEST(BridgeDaemon, TheWatcherDismissesEachKnownProToolsDialog) {
  Daemon d;  // the built-in machine: Pro Tools running and frontmost
  d.start_serving();
  Desktop desktop = d.desktop();
  const char* dialogs[] = {"run_at_this_time", "extend_fade", "no_audio", "no_voice", "paste_mismatch"};
  for (const char* dialog : dialogs) {
    auto seq = desktop.last_seq();
    EXPECT_TRUE(desktop.ok(std::string("dialog ") + dialog)) << dialog;
    EXPECT_TRUE(desktop.wait("button.press com.avid.ProTools >OK", 5s, seq)) << dialog;
    EXPECT_TRUE(desktop.wait("window.close com.avid.ProTools", 5s, seq)) << dialog;
  }
  EXPECT_TRUE(
      d.program->wait_stderr("auto-dismissed: The clipboard contents do not match the paste destination.\n", 5s));
  std::string err = d.program->stderr_text();
  std::size_t dismissed = 0;
  for (auto at = err.find("auto-dismissed: "); at != std::string::npos; at = err.find("auto-dismissed: ", at + 1)) {
    ++dismissed;
  }
  EXPECT_EQ(dismissed, 5u) << err;
  d.quit();
}

TEST(BridgeDaemon, WindowAndMenuCommandsActOnTheNamedApplication) {
  Daemon d;
  d.start_serving();
  Desktop desktop = d.desktop();

  // Pro Tools in front: its Edit window is focused.
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"print_current_window"}})"),
            "OK\n");
  EXPECT_TRUE(
      d.program->wait_stderr("Current Window: Edit: Feature Reel 3\n  role: AXWindow\n  subrole: AXStandardWindow\n"
                             "  title: Edit: Feature Reel 3\n  description: \n",
                             5s))
      << d.program->stderr_text();

  // Matchbox is not running: it is launched, then its menu item pressed.
  auto seq = desktop.last_seq();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"click_menu","app":"Matchbox",)"
                      R"("menu_path":["Reconform","Jump DAW between Old / New"]}})"),
            "OK\n");
  auto pressed = desktop.wait("menu.press com.thecargocult.matchbox Reconform>Jump DAW between Old / New", 5s, seq);
  auto launched = desktop.wait("app.open /Applications/Matchbox.app", 5s, seq);
  ASSERT_TRUE(pressed && launched);
  EXPECT_LT(std::stoull(*launched), std::stoull(*pressed));

  // A dialog of Pro Tools: a check box set, then its OK button pressed.
  EXPECT_TRUE(desktop.ok("window com.avid.ProTools Save Copy In..."));
  seq = desktop.last_seq();
  EXPECT_EQ(d.request("EXEC "
                      R"({"macos":{"command":"set_checkbox","app":"Protools","window":"Save Copy In...",)"
                      R"("checkbox":"Audio Files","toggle":true}})"),
            "OK\n");
  EXPECT_TRUE(desktop.wait("checkbox.press com.avid.ProTools Save Copy In...>Audio Files value=1", 5s, seq));
  EXPECT_EQ(
      d.request("EXEC "
                R"({"macos":{"command":"press_button","app":"Protools","window":"Save Copy In...","button":"OK"}})"),
      "OK\n");
  EXPECT_TRUE(desktop.wait("button.press com.avid.ProTools Save Copy In...>OK", 5s, seq));
  EXPECT_TRUE(d.program->wait_stderr("[pressButton] button 'OK' PRESSED\n", 5s));

  d.quit();
}

}  // namespace
