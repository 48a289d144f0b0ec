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

}  // namespace
