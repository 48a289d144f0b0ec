// Key presses and the hot-key switch as a user sees them: the real daemon on the simulated
// desktop, keys pressed through the desktop's control socket, the verdicts and journal of the
// key tap, standard error, the status menu and the marker file across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/daemon.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

const std::string enable_on = "tag=7 state=on enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Enable Hotkeys\"";
const std::string enable_off = "tag=7 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Enable Hotkeys\"";

// The daemon with its key tap and status menu up.
struct KeyDaemon : Daemon {
  // Starts the daemon and waits until it listens and its status menu exists.
  void start() {
    ASSERT_NO_FATAL_FAILURE(start_serving());
    ASSERT_TRUE(menu_shows("title=\"Enable Hotkeys\"")) << desktop().request("menu");
  }
  std::string marker() const { return home.support_dir() + "/hotkeys_disabled"; }
  // The menu is rebuilt on the main loop: poll it with a bound.
  bool menu_shows(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (desktop().request("menu").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  bool tap_enabled() { return desktop().request("tap").find("enabled=1") != std::string::npos; }
  // A pick moves the check mark at once; the switch itself (the marker, then the tap) follows
  // on a command thread: these wait for it.
  bool switched_off() {
    return eventually([&] { return fs::exists(marker()) && !tap_enabled(); });
  }
  bool switched_on() {
    return eventually([&] { return !fs::exists(marker()) && tap_enabled(); });
  }
};

TEST(DaemonKeys, ABoundKeyDownIsSwallowedAndAnUnboundOnePasses) {
  KeyDaemon d;
  d.start();
  auto desk = d.desktop();
  const auto mark = desk.last_seq();

  // Command+Shift+Option+W: "Debug info about current window".
  EXPECT_EQ(desk.request("key w cmd+shift+opt"), "OK down=swallow up=pass\n");
  EXPECT_TRUE(d.program->wait_stderr("Debug info about current window\n", 5s)) << d.program->stderr_text();
  EXPECT_TRUE(desk.wait("tap key.down code=13 flags=0x1a0000 swallow", 2s, mark));
  EXPECT_TRUE(desk.wait("tap key.up code=13 flags=0x1a0000 pass", 2s, mark));

  EXPECT_EQ(desk.request("key f"), "OK down=pass up=pass\n");   // bound only in an EDIT window
  EXPECT_EQ(desk.request("key 52"), "OK down=pass up=pass\n");  // not one of the known keys
  EXPECT_EQ(desk.request("key w cmd+shift"), "OK down=pass up=pass\n");

  // Plain F fires once a window whose title contains "EDIT" is in front.
  ASSERT_TRUE(desk.ok("window com.avid.ProTools MAIN EDIT WINDOW"));
  EXPECT_EQ(desk.request("key f"), "OK down=swallow up=pass\n");
  EXPECT_TRUE(d.program->wait_stderr("Crossfade with Automation\n", 5s));
  // Control+S: Pro Tools in front spots to Pro Tools; Soundminer in front spots to its DAW.
  EXPECT_EQ(desk.request("key s ctrl"), "OK down=swallow up=pass\n");
  EXPECT_TRUE(d.program->wait_stderr("Spot to Pro Tools\n", 5s));
  ASSERT_TRUE(desk.ok("launch Soundminer"));
  EXPECT_EQ(desk.request("key s ctrl"), "OK down=swallow up=pass\n");
  EXPECT_TRUE(d.program->wait_stderr("Spot to DAW\n", 5s)) << d.program->stderr_text();
  d.quit();
}

TEST(DaemonKeys, TheSwitchSurvivesARestartThroughItsMarkerFile) {
  KeyDaemon d;
  d.start();
  auto desk = d.desktop();
  ASSERT_TRUE(desk.ok("pick 7"));  // "Enable Hotkeys": off
  ASSERT_TRUE(d.menu_shows(enable_off));
  ASSERT_TRUE(d.switched_off());
  EXPECT_EQ(fs::file_size(d.marker()), 0u);
  EXPECT_FALSE(d.tap_enabled());
  EXPECT_EQ(desk.request("key w cmd+shift+opt"), "OK down=untapped up=untapped\n");
  d.quit();

  d.start();  // same HOME
  EXPECT_FALSE(d.tap_enabled());
  EXPECT_TRUE(d.menu_shows(enable_off));
  EXPECT_EQ(d.desktop().request("key w cmd+shift+opt"), "OK down=untapped up=untapped\n");
  ASSERT_TRUE(d.desktop().ok("pick Enable Hotkeys"));  // on again: the marker goes
  ASSERT_TRUE(d.menu_shows(enable_on));
  ASSERT_TRUE(d.switched_on());
  EXPECT_TRUE(d.tap_enabled());
  EXPECT_EQ(d.desktop().request("key w cmd+shift+opt"), "OK down=swallow up=pass\n");
  d.quit();
  d.start();
  EXPECT_TRUE(d.tap_enabled());
  EXPECT_TRUE(d.menu_shows(enable_on));
  d.quit();
}

TEST(DaemonKeys, SwitchingFromACommandMovesTheCheckMarkToo) {
  KeyDaemon d;
  d.start();
  auto reply = send_line(d.home.daemon_socket(), R"(EXEC {"config":"ToggleHotkeys"})", 5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "OK\n");
  EXPECT_TRUE(d.menu_shows(enable_off)) << d.desktop().request("menu");
  EXPECT_TRUE(fs::exists(d.marker()));
  EXPECT_FALSE(d.tap_enabled());
  reply = send_line(d.home.daemon_socket(), R"(EXEC {"config":"ToggleHotkeys"})", 5s);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(d.menu_shows(enable_on)) << d.desktop().request("menu");
  EXPECT_FALSE(fs::exists(d.marker()));
  d.quit();
}

TEST(DaemonKeys, TheTimeOutNoticeReenablesTheTapOnlyWhileHotKeysAreOn) {
  KeyDaemon d;
  d.start();
  auto desk = d.desktop();
  ASSERT_TRUE(desk.ok("tap timeout"));
  ASSERT_TRUE(d.program->wait_stderr("Event tap timed out, re-enabling\n", 5s)) << d.program->stderr_text();
  EXPECT_EQ(desk.request("key w cmd+shift+opt"), "OK down=swallow up=pass\n");  // keys work again
  EXPECT_TRUE(d.tap_enabled());

  ASSERT_TRUE(desk.ok("pick 7"));
  ASSERT_TRUE(d.menu_shows(enable_off));
  ASSERT_TRUE(d.switched_off());
  EXPECT_FALSE(desk.ok("tap timeout"));  // a disabled tap receives no notice
  EXPECT_FALSE(d.tap_enabled());
  const std::string err = d.program->stderr_text();
  std::size_t count = 0;
  for (std::size_t at = err.find("Event tap timed out"); at != std::string::npos;
       at = err.find("Event tap timed out", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << err;
  d.quit();
}

}  // namespace
