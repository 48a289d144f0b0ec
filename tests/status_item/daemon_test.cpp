// The "Enable Hotkeys" check mark of the real daemon follows the hot-key switch whether the
// switch is flipped from the menu or by a command over the control socket.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/daemon.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

bool menu_shows(Desktop& desktop, const char* state) {
  std::string want = std::string("tag=7 state=") + state;
  return desktop.request("menu").find(want) != std::string::npos;
}

TEST(StatusItemDaemon, HotkeysMarkFollowsTheSwitchFromMenuAndCommand) {
  Daemon d(Support::parent);
  d.start_serving();
  auto& home = d.home;
  Desktop desktop = d.desktop();
  ASSERT_TRUE(menu_shows(desktop, "on"));
  const std::string marker = home.support_dir() + "/hotkeys_disabled";

  // A command switches hot keys off: the mark goes with it.
  auto seq = desktop.last_seq();
  EXPECT_EQ(send_line(home.daemon_socket(), R"(EXEC {"config":"ToggleHotkeys"})", 5s), "OK\n");
  EXPECT_TRUE(desktop.wait("status.state Enable Hotkeys off", 5s, seq));
  EXPECT_TRUE(menu_shows(desktop, "off"));
  EXPECT_TRUE(fs::exists(marker));

  // The menu switches them on again.
  seq = desktop.last_seq();
  ASSERT_TRUE(desktop.ok("pick Enable Hotkeys"));
  EXPECT_TRUE(desktop.wait("tap.enable 1", 5s, seq));
  EXPECT_TRUE(desktop.wait("status.state Enable Hotkeys on", 5s, seq));
  EXPECT_TRUE(menu_shows(desktop, "on"));
  EXPECT_FALSE(fs::exists(marker));

  // And a command off once more.
  seq = desktop.last_seq();
  EXPECT_EQ(send_line(home.daemon_socket(), R"(EXEC {"config":"ToggleHotkeys"})", 5s), "OK\n");
  EXPECT_TRUE(desktop.wait("tap.enable 0", 5s, seq));
  EXPECT_TRUE(desktop.wait("status.state Enable Hotkeys off", 5s, seq));
  EXPECT_TRUE(menu_shows(desktop, "off"));

  // Quit may take the desktop's reply with it: the exit status is what counts.
  d.quit();
}

}  // namespace
