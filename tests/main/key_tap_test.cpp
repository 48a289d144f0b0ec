// The keyboard tap and the hot-key switch on the simulated desktop, with the desktop's main loop
// running on a thread of the test: key-downs of bound keys are swallowed and the rest passes,
// the time-out notice re-enables the tap only while the switch is on, and the switch keeps its
// marker file in step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "config/builtin.hpp"
#include "config/paths.hpp"
#include "dispatch_stand_in.hpp"
#include "event_tap/key_tap.hpp"
#include "main/hotkey_switch.hpp"
#include "main/registry.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::event_tap::keys {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t Cmd = 0x100000, Opt = 0x80000, Shift = 0x20000, CapsLock = 0x10000;

// A HOME of its own, with or without the support folder.
struct Home {
  explicit Home(bool with_support_folder) {
    char pattern[] = "/tmp/zkt.XXXXXX";
    path = ::mkdtemp(pattern);
    if (with_support_folder) fs::create_directories(fs::path(path) / "Library/Application Support/zimbrel");
    config::set_paths(path);
  }
  ~Home() { fs::remove_all(path); }
  fs::path marker() const { return fs::path(std::string(config::config_dir())) / "hotkeys_disabled"; }
  std::string path;
};

class KeyTap : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_for_tests();
    ASSERT_TRUE(main::set_registry(config::builtin_bindings()));
    test::set_dispatch_result(std::nullopt);
  }
  void TearDown() override {
    stop_loop();
    reset_for_tests();
  }
  // Creates the tap as start-up does and runs the desktop's main loop.
  void start() {
    ASSERT_TRUE(create_tap());
    ASSERT_TRUE(add_tap_to_run_loop());
    loop = std::thread([this] { desk.sim().shell().run(); });
  }
  void stop_loop() {
    if (!loop.joinable()) return;
    desk.sim().shell().terminate();
    loop.join();
  }
  bool tap_on() { return desk.sim().person().tap_text().find("enabled=1") != std::string::npos; }
  // Waits (bounded) for the main loop to have run everything posted so far.
  void settle() {
    auto done = std::make_shared<std::promise<void>>();
    auto f = done->get_future();
    desk.sim().shell().post_main([done] { done->set_value(); });
    ASSERT_EQ(f.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  }

  test::InstalledDesktop desk;
  std::thread loop;
};

TEST_F(KeyTap, SwallowsTheKeyDownOfABoundKeyAndPassesEverythingElse) {
  Home home(true);
  start();
  test::StderrCapture err;
  // Row 1: W with command, shift and option; caps lock plays no part.
  auto r = desk.sim().person().press_key(13, Cmd | Shift | Opt | CapsLock, 3000);
  ASSERT_TRUE(r.delivered);
  EXPECT_EQ(r.down, "swallow");
  EXPECT_EQ(r.up, "pass");
  EXPECT_EQ(err.text(), "Debug info about current window\n");
  ASSERT_TRUE(test::wait_dispatched(1));

  for (std::uint16_t code : {std::uint16_t{3}, std::uint16_t{52}, std::uint16_t{200}}) {
    r = desk.sim().person().press_key(code, 0, 3000);  // F alone (no EDIT window), 52 and 200: no binding
    ASSERT_TRUE(r.delivered);
    EXPECT_EQ(r.down, "pass");
    EXPECT_EQ(r.up, "pass");
  }
  r = desk.sim().person().press_key(13, Cmd | Shift, 3000);  // an extra or a missing modifier: no match
  EXPECT_EQ(r.down, "pass");
  EXPECT_EQ(err.text(), "Debug info about current window\n");

  // Flag changes and the user-input notice pass untouched.
  EXPECT_EQ(eventCallback({platform::EventType::flags_changed, 13, Cmd | Shift | Opt}), platform::TapVerdict::pass);
  EXPECT_EQ(eventCallback({platform::EventType::tap_disabled_by_user_input, 0, 0}), platform::TapVerdict::pass);
  EXPECT_EQ(err.text(), "Debug info about current window\n");
}

TEST_F(KeyTap, TimeOutNoticeReenablesTheTapOnlyWhileTheSwitchIsOn) {
  Home home(true);
  start();
  test::StderrCapture err;
  ASSERT_TRUE(desk.sim().person().tap_timeout());  // the system disables the tap and sends the notice
  ASSERT_TRUE(err.wait_for("Event tap timed out, re-enabling\n"));
  settle();
  EXPECT_TRUE(tap_on()) << desk.sim().person().tap_text();
  EXPECT_EQ(desk.sim().person().press_key(13, Cmd | Shift | Opt, 3000).down, "swallow");

  toggle();  // off
  EXPECT_FALSE(tap_on());
  EXPECT_FALSE(desk.sim().person().tap_timeout());  // a disabled tap gets no notice
  // Even a late notice does not turn a switched-off tap back on.
  EXPECT_EQ(eventCallback({platform::EventType::tap_disabled_by_timeout, 0, 0}), platform::TapVerdict::pass);
  EXPECT_FALSE(tap_on());
  EXPECT_EQ(desk.sim().person().press_key(13, Cmd | Shift | Opt, 3000).down, "untapped");
  EXPECT_EQ(err.text(),
            "Event tap timed out, re-enabling\nDebug info about current window\nEvent tap timed out, re-enabling\n");
}

TEST_F(KeyTap, TheSwitchKeepsTheMarkerFileAndTellsItsListener) {
  Home home(true);
  start();
  std::mutex m;
  std::vector<bool> told;
  add_switch_listener([&](bool on) {
    std::lock_guard g(m);
    told.push_back(on);
  });

  toggle();
  EXPECT_FALSE(enabled());
  EXPECT_FALSE(tap_on());
  struct stat st;
  ASSERT_EQ(::stat(home.marker().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);

  toggle();
  EXPECT_TRUE(enabled());
  EXPECT_TRUE(tap_on());
  EXPECT_FALSE(fs::exists(home.marker()));
  std::lock_guard g(m);
  EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST_F(KeyTap, AMarkerFileAtStartSwitchesOff) {
  Home home(true);
  std::ofstream(home.marker()) << "anything";
  ASSERT_TRUE(create_tap());
  apply_marker();
  EXPECT_FALSE(enabled());
  EXPECT_FALSE(tap_on());
  toggle();  // switching on deletes it
  EXPECT_TRUE(enabled());
  EXPECT_FALSE(fs::exists(home.marker()));
}

TEST_F(KeyTap, WithoutASupportFolderTheSwitchChangesForThisRunOnly) {
  Home home(false);
  ASSERT_TRUE(create_tap());
  apply_marker();
  EXPECT_TRUE(enabled());
  test::StderrCapture err;
  toggle();
  EXPECT_FALSE(enabled());
  EXPECT_FALSE(tap_on());
  EXPECT_FALSE(fs::exists(fs::path(std::string(config::config_dir()))));
  const std::string off = "warning: hot keys switched off for this run only: cannot create " + home.marker().string() +
                          ": error.FileNotFound\n";
  EXPECT_EQ(err.text(), off);
  toggle();  // on again: without a folder there is no marker to remove, and nothing to say
  EXPECT_TRUE(enabled());
  EXPECT_EQ(err.text(), off);
}

TEST_F(KeyTap, AMarkerThatCannotBeWrittenOrRemovedIsReported) {
  Home home(true);
  fs::create_directories(home.marker() / "inside");  // a folder of that name: neither made nor removed
  ASSERT_TRUE(create_tap());
  test::StderrCapture err;
  toggle();
  EXPECT_FALSE(enabled());
  toggle();
  EXPECT_TRUE(enabled());
  const std::string at = home.marker().string();
  EXPECT_EQ(err.text(), "warning: hot keys switched off for this run only: cannot create " + at +
                            ": error.IsDir\nwarning: hot keys switched on for this run only: cannot remove " + at +
                            ": error.IsDir\n");
}

}  // namespace
}  // namespace zimbrel::event_tap::keys
