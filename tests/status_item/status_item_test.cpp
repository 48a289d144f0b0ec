// The status item on the simulated desktop: the 14 menu entries, picks reaching the callback
// with their tags, the hot-key check mark, and "Quit" ending the run loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "event_tap/status_item.hpp"
#include "platform/platform.hpp"
#include "support/sim_desktop.hpp"

namespace zimbrel::event_tap::status_item {
namespace {

using namespace std::chrono_literals;
using platform::CheckState;
using ::testing::ElementsAre;

// Tags the callback received, in order.
struct Picks {
  std::mutex mutex;  // guards tags
  std::condition_variable changed;
  std::vector<int> tags;
};
Picks g_picks;

void record(int tag) {
  {
    std::lock_guard lock(g_picks.mutex);
    g_picks.tags.push_back(tag);
  }
  g_picks.changed.notify_all();
}

std::vector<int> wait_for_picks(std::size_t count) {
  std::unique_lock lock(g_picks.mutex);
  g_picks.changed.wait_for(lock, 5s, [&] { return g_picks.tags.size() >= count; });
  return g_picks.tags;
}

// A desktop with the status item's run loop running on its own thread.
class StatusItem : public ::testing::Test {
 protected:
  // The desktop alone, installed as the platform.
  void install(const char* fixture) {
    {
      std::lock_guard lock(g_picks.mutex);
      g_picks.tags.clear();
    }
    desktop_.emplace(fixture);
    sim_ = &desktop_->sim();
  }

  void start(const char* fixture, const char* version, bool hotkeys_enabled, MenuCallback callback) {
    if (!sim_) install(fixture);
    set_menu_callback(callback);
    std::string v = version;
    loop_ =
        std::async(std::launch::async, [v, hotkeys_enabled] { run_app_loop_menu_item(v.c_str(), hotkeys_enabled); });
    ASSERT_TRUE(sim_->journal().wait_for("status.menu entries=", 0, 5000ms)) << "the menu was not built";
  }

  // Picks "Quit" and expects the run loop to end.
  void quit() {
    ASSERT_TRUE(sim_->person().pick("Quit"));
    bool ended = loop_.wait_for(5s) == std::future_status::ready;
    if (!ended) sim_->shell().terminate();  // do not leave the loop thread behind
    loop_.wait();
    EXPECT_TRUE(ended) << "Quit did not end the run loop";
  }

  void TearDown() override {
    if (loop_.valid() && loop_.wait_for(0s) != std::future_status::ready) {
      sim_->shell().terminate();
      loop_.wait();
    }
  }

  std::string menu() { return sim_->person().status_menu_text(); }

  // Waits until the hot-key entry shows `state` (journal line of the change, then the entry).
  bool hotkeys_state_becomes(CheckState state) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto entry = sim_->shell().status_entry(2);
      if (entry && entry->state == state) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  // Runs a task on the main loop and waits for it: everything posted before it has run.
  void settle() {
    std::promise<void> done;
    auto f = done.get_future();
    platform::get().shell.post_main([&done] { done.set_value(); });
    ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  }

  std::optional<test::InstalledDesktop> desktop_;
  sim::SimDesktop* sim_ = nullptr;
  std::future<void> loop_;
};

TEST_F(StatusItem, BuildsTheFourteenEntriesInOrder) {
  start("{}", "1.4.2", true, record);
  EXPECT_EQ(menu(),
            "item image=bolt.fill title=-\n"
            "0 tag=0 state=off enabled=0 alternate=0 key=\"\" mods=0x100000 title=\"zimbrel v1.4.2\"\n"
            "1 separator\n"
            "2 tag=7 state=on enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Enable Hotkeys\"\n"
            "3 tag=8 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"View Hotkeys\"\n"
            "4 tag=5 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"View Documentation\"\n"
            "5 separator\n"
            "6 tag=2 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Export Config\"\n"
            "7 tag=1 state=off enabled=1 alternate=1 key=\"\" mods=0x80000 title=\"Export Config (.zon)\"\n"
            "8 tag=3 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Reload Config File\"\n"
            "9 tag=4 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Open Config in Text Editor\"\n"
            "10 separator\n"
            "11 tag=6 state=off enabled=1 alternate=0 key=\"\" mods=0x100000 title=\"Install Stream Deck Plugin\"\n"
            "12 separator\n"
            "13 tag=0 state=off enabled=1 alternate=0 key=\"q\" mods=0x100000 title=\"Quit\"\n");
  EXPECT_EQ(sim_->shell().status_entry(13)->action, platform::MenuAction::terminate);
  EXPECT_EQ(sim_->shell().status_entry(2)->action, platform::MenuAction::target);
  EXPECT_TRUE(sim_->journal().wait_for("status.image bolt.fill zimbrel", 0, 0ms));
  quit();
}

TEST_F(StatusItem, HotkeysSwitchedOffAtStartShowNoCheckMark) {
  start("{}", "0.1.0", false, record);
  EXPECT_EQ(sim_->shell().status_entry(2)->title, "Enable Hotkeys");
  EXPECT_EQ(sim_->shell().status_entry(2)->state, CheckState::off);
  quit();
}

TEST_F(StatusItem, WithoutTheSymbolImageTheItemShowsALightningTitle) {
  start(R"({"symbol_images": false})", "0.1.0", true, record);
  EXPECT_THAT(menu(), ::testing::StartsWith("item image=- title=⚡\n"));
  quit();
}

TEST_F(StatusItem, EveryTaggedPickReachesTheCallbackWithItsTag) {
  start("{}", "0.1.0", true, record);
  for (const char* title : {"View Hotkeys", "View Documentation", "Export Config", "Export Config (.zon)",
                            "Reload Config File", "Open Config in Text Editor", "Install Stream Deck Plugin"}) {
    ASSERT_TRUE(sim_->person().pick(title)) << title;
  }
  EXPECT_THAT(wait_for_picks(7), ElementsAre(8, 5, 2, 1, 3, 4, 6));
  // The version line cannot be picked.
  auto version = sim_->person().pick("zimbrel v0.1.0");
  EXPECT_FALSE(version);
  settle();
  EXPECT_EQ(wait_for_picks(7).size(), 7u);
  quit();
}

TEST_F(StatusItem, APickOfEnableHotkeysFlipsItsMarkBeforeTheCallbackRuns) {
  // The callback sees the mark already flipped.
  static std::vector<CheckState> seen_by_callback;
  seen_by_callback.clear();
  start("{}", "0.1.0", true, [](int tag) {
    seen_by_callback.push_back(platform::get().shell.status_entry(2)->state);
    record(tag);
  });
  ASSERT_TRUE(sim_->person().pick("Enable Hotkeys"));
  EXPECT_THAT(wait_for_picks(1), ElementsAre(7));
  ASSERT_TRUE(sim_->person().pick("7"));
  EXPECT_THAT(wait_for_picks(2), ElementsAre(7, 7));
  EXPECT_THAT(seen_by_callback, ElementsAre(CheckState::off, CheckState::on));
  quit();
}

TEST_F(StatusItem, WithoutACallbackAPickOnlyFlipsTheMark) {
  start("{}", "0.1.0", true, nullptr);
  ASSERT_TRUE(sim_->person().pick("Enable Hotkeys"));
  ASSERT_TRUE(sim_->person().pick("View Hotkeys"));
  settle();
  EXPECT_EQ(sim_->shell().status_entry(2)->state, CheckState::off);
  EXPECT_TRUE(wait_for_picks(0).empty());
  quit();
}

TEST_F(StatusItem, TheSwitchSetsTheMarkFromAnyThread) {
  start("{}", "0.1.0", true, record);
  // A command thread switching hot keys off, then on, then off again.
  std::thread command([] {
    set_hotkeys_enabled(false);
    set_hotkeys_enabled(true);
    set_hotkeys_enabled(false);
  });
  command.join();
  settle();
  EXPECT_EQ(sim_->shell().status_entry(2)->state, CheckState::off);
  // The menu's own flip and the switch's report agree.
  ASSERT_TRUE(sim_->person().pick("Enable Hotkeys"));
  set_hotkeys_enabled(true);
  EXPECT_TRUE(hotkeys_state_becomes(CheckState::on));
  settle();
  EXPECT_EQ(sim_->shell().status_entry(2)->state, CheckState::on);
  quit();
}

TEST_F(StatusItem, ASwitchReportedBeforeTheMenuExistsIsAppliedWhenTheLoopStarts) {
  install("{}");
  set_hotkeys_enabled(false);
  start("{}", "0.1.0", true, record);
  settle();
  EXPECT_EQ(sim_->shell().status_entry(2)->state, CheckState::off);
  quit();
}

TEST_F(StatusItem, QuitEndsTheRunLoop) {
  start("{}", "0.1.0", true, record);
  quit();
  EXPECT_TRUE(sim_->journal().wait_for("shell.terminate", 0, 0ms));
  // Quit is not a tagged entry: the callback never heard of it.
  EXPECT_TRUE(wait_for_picks(0).empty());
}

}  // namespace
}  // namespace zimbrel::event_tap::status_item
