// The bridge's shared state under several command threads at once: the menu-bar cache (looked
// up, filled and replaced after a relaunch by every thread), the trigger cache, and the dialog
// watcher dismissing dialogs on the main loop meanwhile. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "macos/dialog_watch.hpp"
#include "macos/menu_bar.hpp"
#include "macos/popup.hpp"
#include "sim/default_fixture.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace zimbrel::macos {
namespace {

using namespace std::chrono_literals;
using Path = std::vector<std::string_view>;

TEST(BridgeConcurrency, CommandThreadsShareTheCachesWhileTheWatcherDismissesDialogs) {
  test::StderrCapture err;  // the watcher's lines
  test::InstalledDesktop desk(sim::default_fixture(), /*virtual_clock=*/true);
  auto& sim = desk.sim();
  std::thread main_loop([&] { sim.shell().run(); });
  std::promise<void> started;
  sim.shell().post_main([&] {
    dialog_watch::dialog_watch_start(dialog_watch::rules);
    started.set_value();
  });
  ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);

  // Each thread presses the paths in turn; Finder's one path is pressed by the thread that also
  // quits and relaunches it. Every call must press its item once: the journal's count per path
  // equals the calls made for it.
  struct Item {
    std::string_view bundle;
    Path path;
    std::string pressed;  // the journal's line for one press
  };
  const Item items[] = {
      {"com.avid.ProTools", {"File", "Save Session"}, "menu.press com.avid.ProTools File>Save Session"},
      {"com.avid.ProTools", {"Edit", "Copy"}, "menu.press com.avid.ProTools Edit>Copy"},
      {"com.avid.ProTools", {"Track", "New..."}, "menu.press com.avid.ProTools Track>New..."},
      {"com.avid.ProTools", {"View", "Rulers", "Timecode"}, "menu.press com.avid.ProTools View>Rulers>Timecode"},
      {"com.apple.finder", {"File", "Eject"}, "menu.press com.apple.finder File>Eject"}};
  constexpr std::size_t protools_items = 4, finder_item = 4;
  constexpr int threads = 6;
  constexpr int rounds = 40;
  std::atomic<int> calls[std::size(items)] = {};
  std::atomic<int> succeeded[std::size(items)] = {};
  auto click = [&](std::size_t k) {
    ++calls[k];
    if (click_menu_item_for_app(items[k].bundle, items[k].path)) ++succeeded[k];
  };
  std::vector<std::thread> commands;
  for (int t = 0; t < threads; ++t) {
    commands.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        click((t + i) % protools_items);
        if (t == 0 && i % 10 == 5) (void)ax_popup_select_by_id("com.avid.ProTools", "SHlb", "", Path{"Nope"}, 0, 20);
      }
    });
  }
  // Meanwhile Finder quits and comes back: its cached items go stale and are replaced.
  commands.emplace_back([&] {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 10; ++j) click(finder_item);
      (void)sim.person().quit("com.apple.finder");
      (void)sim.person().launch("com.apple.finder");
    }
  });
  const char* dialogs[] = {"run_at_this_time", "extend_fade", "no_audio", "no_voice", "paste_mismatch"};
  for (const char* d : dialogs) ASSERT_TRUE(sim.person().open_window("com.avid.ProTools", d));
  for (auto& c : commands) c.join();

  auto lines = desk.lines();
  for (std::size_t k = 0; k < std::size(items); ++k) {
    SCOPED_TRACE(items[k].pressed);
    EXPECT_EQ(succeeded[k].load(), calls[k].load());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), items[k].pressed), calls[k].load());
  }
  EXPECT_TRUE(test::eventually(
      [&] {
        std::string text = err.text();
        std::size_t n = 0;
        for (auto at = text.find("auto-dismissed: "); at != std::string::npos;
             at = text.find("auto-dismissed: ", at + 1))
          ++n;
        return n == 5;
      },
      10s))
      << err.text();
  sim.shell().terminate();
  main_loop.join();
}

}  // namespace
}  // namespace zimbrel::macos
