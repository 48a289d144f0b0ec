// Synthetic key presses and clicks on the simulated desktop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "macos/input.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::macos {
namespace {

using actions::App;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zimbrel::test::InstalledDesktop;

constexpr const char* kMachine = R"({
  "apps": [
    {"bundle_id": "com.avid.ProTools", "running": true, "pid": 501},
    {"bundle_id": "com.izotope.RX11", "running": true, "pid": 720},
    {"bundle_id": "com.izotope.RX10", "running": true, "pid": 710},
    {"bundle_id": "com.cockos.reaper"}
  ],
  "frontmost": "com.izotope.RX11",
  "mouse": [120, 340]
})";

struct KeyCase {
  std::uint16_t code;
  std::uint64_t flags;
  App app;
  bool to_app;
  std::vector<std::string> journal;
};

TEST(Keypress, PostsADownUpPairWithExactlyTheGivenFlags) {
  const KeyCase cases[] = {
      // To a background process: the press reaches it and the front does not change.
      {27,
       0x1c0000,
       App::Protools,
       true,
       {"key.post pid=501 code=27 flags=0x1c0000 down", "key.post pid=501 code=27 flags=0x1c0000 up"}},
      // No modifier: flags 0, whatever the user may hold.
      {36,
       0,
       App::Protools,
       true,
       {"key.post pid=501 code=36 flags=0x0 down", "key.post pid=501 code=36 flags=0x0 up"}},
      // The target resolves to the newer installed version.
      {49,
       0x100000,
       App::Rx,
       true,
       {"key.post pid=720 code=49 flags=0x100000 down", "key.post pid=720 code=49 flags=0x100000 up"}},
      // Into the session: the application is not looked at, not even None.
      {36,
       0x20000,
       App::None,
       false,
       {"key.post session code=36 flags=0x20000 down", "key.post session code=36 flags=0x20000 up"}},
      {0,
       0x1e0000,
       App::Reaper,
       false,
       {"key.post session code=0 flags=0x1e0000 down", "key.post session code=0 flags=0x1e0000 up"}},
      // A target that does not run: nothing is posted anywhere.
      {36, 0, App::Reaper, true, {}},
      {36, 0, App::None, true, {}},
  };
  for (auto& c : cases) {
    InstalledDesktop desk(kMachine);
    actions::keypress(c.code, c.flags, c.app, c.to_app);
    EXPECT_EQ(desk.lines(), c.journal) << "code " << c.code << " app " << int(c.app) << " to_app " << c.to_app;
    EXPECT_EQ(desk.sim().workspace().frontmost()->bundle_id, "com.izotope.RX11");
  }
}

TEST(Keypress, SessionPressesPassTheSessionTap) {
  InstalledDesktop desk(kMachine);
  std::vector<platform::TapEvent> seen;
  auto& input = platform::get().input;
  auto tap = input.create_tap(0x1c00, [&](const platform::TapEvent& e) {
    seen.push_back(e);
    return platform::TapVerdict::pass;
  });
  ASSERT_TRUE(tap);
  ASSERT_TRUE(input.add_tap_to_run_loop(*tap));
  actions::keypress(12, 0x100000, App::None, false);
  actions::keypress(13, 0, App::Protools, true);  // straight to the process: no tap sees it
  desk.sim().loop().drain();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, platform::EventType::key_down);
  EXPECT_EQ(seen[1].type, platform::EventType::key_up);
  EXPECT_EQ(seen[0].key_code, 12);
  EXPECT_EQ(seen[1].flags, 0x100000u);
}

TEST(Click, LeftDownAndUpAtThePointerWithoutMovingIt) {
  InstalledDesktop desk(kMachine);
  mouseClick();
  EXPECT_THAT(desk.lines(),
              ElementsAre("mouse.post left_down x=120 y=340 flags=0x0", "mouse.post left_up x=120 y=340 flags=0x0"));
  EXPECT_EQ(platform::get().input.mouse_location(), (platform::Point{120, 340}));
}

}  // namespace
}  // namespace zimbrel::macos
