// Memory given back, seen from outside: after a burst of requests the daemon is back near the
// size it had once it served, as the system counts it (VmRSS in /proc/<pid>/status).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/daemon.hpp"
#include "support/flood.hpp"
#include "support/sanitizer.hpp"

namespace zimbrel::test {
namespace {

double resident_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  return -1;
}

// What the windows, made by the first show and kept, and the tables of the languages shown
// take stay (about 3 MiB, and the hot-key list's rows); what the burst itself took goes.
constexpr double kept_mib = 8;
// What the burst's threads hold while they are parked: their stacks' pages and the free end of
// each one's arena (up to 64 threads, some 200 KiB each), and what is kept.
constexpr double parked_mib = 24;

TEST(DaemonMemory, AfterABurstOfShowsTheDaemonIsBackNearItsIdleSize) {
  if (sanitizer_allocator) GTEST_SKIP() << "a sanitizer's allocator keeps what the daemon frees, resident";
  struct Burst {
    const char* label;
    int clients;
    int each;
    std::function<std::string(int)> line;
    std::string config;  // config.json, when not the built-in bindings
  };
  const Burst bursts[] = {
      {"600 shows back to back, English and French in turn", 1, 600,
       [](int i) {
         return i % 2 == 0 ? R"(EXEC {"ucs":{"language":"english"}})" : R"(EXEC {"ucs":{"language":"french"}})";
       }},
      {"1,000 shows at once", 100, 10, [](int) { return R"(EXEC {"ucs":{}})"; }},
      // Each show that reaches the window makes every row, in a block larger than the
      // allocator's first threshold for blocks of their own.
      {"400 hot-key list shows at once over 3,000 long-named bindings", 40, 10,
       [](int) { return R"(EXEC {"macos":{"command":"show_hotkeys"}})"; }, long_named_bindings()},
  };
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.label);
    Daemon d;
    if (!burst.config.empty()) d.write_config("config.json", burst.config);
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    const pid_t pid = d.program->pid();
    const double idle = resident_mib(pid);
    EXPECT_EQ(flood(d, burst.clients, burst.each, burst.line), burst.clients * burst.each);
    // While the burst's threads are still parked, little more than their own pages; once they
    // have ended (the pool's idle limit), no more than what is kept.
    const bool soon = eventually([&] { return resident_mib(pid) - idle < parked_mib; }, 5s, 50ms);
    EXPECT_TRUE(soon) << resident_mib(pid) - idle << " MiB over " << idle << " MiB idle, with the threads parked";
    const bool back = eventually([&] { return resident_mib(pid) - idle < kept_mib; }, 15s, 50ms);
    EXPECT_TRUE(back) << resident_mib(pid) - idle << " MiB over " << idle << " MiB idle";
    d.quit();
  }
}

// Clients sending hot-key list shows as fast as the daemon answers, over bindings whose rows
// are large: at most one show waits for the window, and the commands that post theirs hold no
// rows of their own, so the daemon stays near its idle size throughout and is back soon after.
TEST(DaemonMemory, AFloodOfHotkeyListShowsStaysNearTheIdleSize) {
  if (sanitizer_allocator) GTEST_SKIP() << "a sanitizer's allocator keeps what the daemon frees, resident";
  constexpr int clients = 4;
  constexpr auto length = 4s;
  constexpr double height_mib = 64, after_mib = 16;
  Daemon d;
  d.write_config("config.json", long_named_bindings());
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  const pid_t pid = d.program->pid();
  const double idle = resident_mib(pid);

  std::atomic<bool> flooding{true};
  std::atomic<int> answered{0}, sent{0};
  double height = idle;
  std::thread sampler([&] {
    while (flooding) {
      height = std::max(height, resident_mib(pid));
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto end = std::chrono::steady_clock::now() + length;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      while (std::chrono::steady_clock::now() < end) {
        ++sent;
        if (d.request(R"(EXEC {"macos":{"command":"show_hotkeys"}})") == "OK\n") ++answered;
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto ended = std::chrono::steady_clock::now();
  flooding = false;
  sampler.join();
  height = std::max(height, resident_mib(pid));

  std::this_thread::sleep_until(ended + 5s);
  const double after = resident_mib(pid);
  std::printf("%d shows in %lld s: +%.1f MiB at the height, +%.1f MiB 5 s after, over %.1f MiB idle\n", sent.load(),
              static_cast<long long>(length.count()), height - idle, after - idle, idle);
  EXPECT_EQ(answered.load(), sent.load());
  EXPECT_LT(height - idle, height_mib) << "at the height, over " << idle << " MiB idle";
  EXPECT_LT(after - idle, after_mib) << "5 s after, over " << idle << " MiB idle";
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
