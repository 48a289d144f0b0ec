// Shared state under concurrent use: registry replacements while the key, MIDI, socket and
// command threads read it (and the replaced tables freed after), and hot-key switch toggles
// from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "event_tap/socket/answer.hpp"
#include "main/hotkey_switch.hpp"
#include "main/registry.hpp"
#include "main/run.hpp"
#include "support/sim_desktop.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::main {
namespace {

using event_tap::keys::Code;

// Table k holds k + 1 bindings, each on MIDI note k; the last one is also bound to A. Scoped to
// Pro Tools (in front), so every match reads the desktop.
std::vector<hotkeys::Hotkey> make_table(std::size_t k) {
  const hotkeys::Hotkey row{
      .midi = event_tap::midi::MidiTrigger{.msg = event_tap::midi::Msg::NoteOn, .note = static_cast<std::uint8_t>(k)},
      .apps = std::vector{macos::actions::App::Protools}};
  std::vector<hotkeys::Hotkey> t(k + 1, row);
  t.back().key = Code::a;
  return t;
}

// A table read whole: one of make_table's, or the built-in one.
bool whole(Bindings table) {
  if (table.data() == config::builtin_bindings().data()) return table.size() == 83;
  if (table.empty() || !table.front().midi) return false;
  const std::size_t k = table.front().midi->note;
  bool same = table.size() == k + 1 && table.back().key == Code::a;
  for (const auto& b : table) same = same && b.midi && b.midi->note == k;
  return same;
}

TEST(RegistryConcurrency, ReplacedWhileKeyMidiSocketAndCommandThreadsReadItThenFreed) {
  test::InstalledDesktop desk;
  constexpr int writes = 3000;
  std::atomic<bool> done{false};
  std::atomic<long> torn{0}, reads{0};
  auto count = [&](bool ok) {
    reads.fetch_add(1, std::memory_order_relaxed);
    if (!ok) torn.fetch_add(1);
  };

  std::vector<std::thread> threads;
  // The key tap: the matcher on the table it reads, and `run` itself.
  threads.emplace_back([&] {
    const Trigger a{event_tap::keys::KeyTrigger{.key = Code::a}};
    while (!done.load()) {
      {
        Reading reading;
        const Table& table = reading.table();
        count(whole(table.bindings()) &&
              (table.bindings().size() == 83 || match(a, table) == &table.bindings().back()));
      }
      (void)run(a);
    }
  });
  // The MIDI thread.
  threads.emplace_back([&] {
    for (std::uint8_t note = 0; !done.load(); note = (note + 1) % 20) {
      (void)run(Trigger{event_tap::midi::MidiTrigger{.msg = event_tap::midi::Msg::NoteOn, .note = note}});
    }
  });
  // The socket thread answers from the table it holds.
  threads.emplace_back([&] {
    while (!done.load()) {
      const TableRef table = registry();
      (void)event_tap::socket::answer("LIST", table->bindings());
      count(whole(table->bindings()));
    }
  });
  // A command thread keeps its table across several replacements.
  threads.emplace_back([&] {
    while (!done.load()) {
      const TableRef table = registry();
      const std::vector<hotkeys::Hotkey> before(table->bindings().begin(), table->bindings().end());
      std::this_thread::yield();
      count(whole(table->bindings()) &&
            std::equal(before.begin(), before.end(), table->bindings().begin(), table->bindings().end()));
    }
  });

  // Every table published, watched without keeping it.
  std::vector<std::weak_ptr<const Table>> published;
  published.reserve(writes);
  for (int i = 0; i < writes; ++i) {
    ASSERT_TRUE(set_registry(make_table(1 + i % 17)));
    published.push_back(registry());
  }
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(reads.load(), 0);

  // Once no reader holds them, the replaced tables are gone.
  ASSERT_TRUE(set_registry(config::builtin_bindings()));
  for (std::size_t i = 0; i < published.size(); ++i) ASSERT_TRUE(published[i].expired()) << "table " << i;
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
