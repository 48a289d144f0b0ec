// Shared state under concurrent use: registry replacements while other threads match
// triggers, and hot-key switch toggles from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/builtin.hpp"
#include "config/paths.hpp"
#include "event_tap/key_tap.hpp"
#include "main/hotkey_switch.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::main {
namespace {

using event_tap::keys::Code;

// Table k holds k + 1 bindings, all named k; the last one is bound to A.
std::vector<hotkeys::Hotkey> make_table(std::size_t k) {
  std::vector<hotkeys::Hotkey> t(k + 1, hotkeys::Hotkey{.name = std::to_string(k), .key = Code::z});
  t.back().key = Code::a;
  return t;
}

TEST(RegistryConcurrency, ReadersAlwaysSeeOneWholeTable) {
  test::InstalledDesktop desk;
  constexpr int writes = 3000;
  constexpr int readers = 3;
  // Every published table stays allocated (and reachable) until the readers are done.
  std::vector<std::unique_ptr<const std::vector<hotkeys::Hotkey>>> published;
  published.reserve(writes);
  std::atomic<bool> done{false};
  std::atomic<long> torn{0}, matched{0};

  std::vector<std::thread> threads;
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&] {
      const Trigger a{event_tap::keys::KeyTrigger{.key = Code::a}};
      while (!done.load()) {
        const Bindings table = registry();
        if (table.data() == config::builtin_bindings().data()) {
          if (table.size() != 83) torn.fetch_add(1);
          continue;
        }
        const std::string& tag = *table.front().name;
        bool whole = tag == std::to_string(table.size() - 1);
        for (const auto& b : table) whole = whole && b.name && *b.name == tag;
        // The match walks the table just read: it finds its last binding.
        whole = whole && match(a, table) == &table.back();
        matched.fetch_add(1, std::memory_order_relaxed);
        if (!whole) torn.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < writes; ++i) {
    published.push_back(std::make_unique<const std::vector<hotkeys::Hotkey>>(make_table(1 + i % 17)));
    ASSERT_TRUE(set_registry(*published.back()));
  }
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(matched.load(), 0);
  ASSERT_TRUE(set_registry(config::builtin_bindings()));
}

TEST(SwitchConcurrency, TogglesFromSeveralThreadsKeepTheMarkerInStepWithTheSwitch) {
  test::InstalledDesktop desk;
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/zkc.XXXXXX";
  const std::string home = ::mkdtemp(pattern);
  fs::create_directories(fs::path(home) / "Library/Application Support/zimbrel");
  config::set_paths(home);
  event_tap::keys::reset_for_tests();
  ASSERT_TRUE(event_tap::keys::create_tap());
  const fs::path marker = fs::path(std::string(config::config_dir())) / "hotkeys_disabled";

  std::mutex told_lock;
  std::vector<bool> told;
  event_tap::keys::add_switch_listener([&](bool on) {
    std::lock_guard g(told_lock);
    told.push_back(on);
  });

  // Togglers race each other and the time-out notice; each round checks the end state.
  test::StderrCapture err;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> threads;
    const int toggles = 3 + round % 2;  // odd rounds end switched the other way
    for (int t = 0; t < toggles; ++t) threads.emplace_back([] { event_tap::keys::toggle(); });
    threads.emplace_back([] { event_tap::keys::eventCallback({platform::EventType::tap_disabled_by_timeout, 0, 0}); });
    for (auto& t : threads) t.join();
    const bool on = event_tap::keys::enabled();
    EXPECT_EQ(fs::exists(marker), !on) << "round " << round;
    EXPECT_EQ(desk.sim().person().tap_text().find("enabled=1") != std::string::npos, on) << "round " << round;
    std::lock_guard g(told_lock);
    EXPECT_EQ(told.back(), on);
  }
  event_tap::keys::reset_for_tests();
  fs::remove_all(home);
}

}  // namespace
}  // namespace zimbrel::main
