// The bridge as the real daemon uses it: `macos` commands sent over the control socket act on
// a simulated desktop given by a fixture file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/journal.hpp"
#include "support/support.hpp"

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

struct Daemon {
  TempHome home;
  Env env = base_env(home.path());
  std::unique_ptr<Program> program;

  Daemon() {
    env["NO_COLOR"] = "1";
    env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
    env["ZIMBREL_SIM_DESKTOP"] = home.write_file("machine.json", kMachine);
    fs::create_directories(home.path() + "/Library/Application Support");
  }
  Desktop desktop() const { return Desktop(env.at("ZIMBREL_SIM_SOCKET")); }
  std::string exec(const std::string& json) { return send_line(home.daemon_socket(), "EXEC " + json, 5s).value_or("?"); }
};

TEST(BridgeDaemon, MacosCommandsReachTheDesktop) {
  Daemon d;
  auto started = Program::start(ZIMBREL_BINARY, d.env);
  ASSERT_TRUE(started) << started.error();
  d.program = std::move(*started);
  ASSERT_TRUE(wait_for_socket(d.home.daemon_socket(), 10s)) << d.program->stderr_text();
  Desktop desktop = d.desktop();
  ASSERT_TRUE(desktop.ready(5s));

  auto seq = desktop.last_seq();
  EXPECT_EQ(d.exec(R"({"macos":{"command":"eject_all_drives"}})"), "OK\n");
  const std::string script = R"(tell application "Finder" to eject {disk "FX \"2\""})";
  EXPECT_TRUE(desktop.wait("applescript " + zimbrel::sim::journal_escape(script), 5s, seq));
  EXPECT_TRUE(desktop.wait("volume.eject FX \"2\"", 5s, seq));

  // A key press to a background Pro Tools, with Command and Shift.
  seq = desktop.last_seq();
  EXPECT_EQ(d.exec(R"({"macos":{"command":"keypress","app":"Protools","key":"s","modifiers":["cmd","shift"]}})"), "OK\n");
  EXPECT_TRUE(desktop.wait("key.post pid=501 code=1 flags=0x120000 up", 5s, seq));

  // Launch, then quit.
  seq = desktop.last_seq();
  EXPECT_EQ(d.exec(R"({"macos":{"command":"launch","app":"Reaper"}})"), "OK\n");
  EXPECT_TRUE(desktop.wait("app.launch com.cockos.reaper", 5s, seq));
  seq = desktop.last_seq();
  EXPECT_EQ(d.exec(R"({"macos":{"command":"quit","app":"Rx"}})"), "OK\n");
  EXPECT_TRUE(desktop.wait("app.terminate com.izotope.RX10 pid=710", 5s, seq));

  ASSERT_TRUE(desktop.ok("pick Quit"));
  EXPECT_EQ(d.program->wait_exit(10s), 0);
}

}  // namespace
