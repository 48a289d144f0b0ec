// Memory given back, seen from outside: after a burst of requests the daemon is back near the
// size it had once it served, as the system counts it (VmRSS in /proc/<pid>/status).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/builtin.hpp"
#include "config/json.hpp"
#include "support/daemon.hpp"
#include "support/flood.hpp"
#include "support/sanitizer.hpp"

namespace zimbrel::test {
namespace {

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

// The built-in bindings over and over, some 3 MB of configuration.
std::string three_megabytes_of_bindings() {
  const std::string all = config::json::write_hotkeys(config::builtin_bindings());
  const std::string_view inside = std::string_view(all).substr(1, all.size() - 2);  // within [ ]
  std::string out = "[";
  while (out.size() < (3u << 20)) {
    if (out.size() > 1) out += ",";
    out += inside;
  }
  return out + "]";
}

TEST(DaemonMemory, AtRestAfterReadingALargeConfigurationTheDaemonHoldsLittleMoreThanItsTable) {
  if (sanitizer_allocator) GTEST_SKIP() << "a sanitizer's allocator keeps what the daemon frees, resident";
  // What the bindings read from 3 MB take once parsed (some 4 MiB), and some room: the text and
  // the reader's buffers are gone.
  constexpr double table_mib = 6;
  double idle[2];
  for (int large = 0; large < 2; ++large) {
    Daemon d;
    if (large == 1) d.write_config("config.json", three_megabytes_of_bindings());
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    idle[large] = resident_mib(d.program->pid());
    d.quit();
  }
  EXPECT_LT(idle[1] - idle[0], table_mib)
      << idle[1] << " MiB at rest over 3 MB of bindings, " << idle[0] << " MiB over the built-in ones";
}

// Reloads asked at once read the file about once between them, one after the other: the
// peak of 64 at once is near that of one, where each reading on its own cost one reload's peak.
TEST(DaemonMemory, ABurstOfReloadsPeaksNearOneReload) {
  if (sanitizer_allocator) GTEST_SKIP() << "a sanitizer's allocator keeps what the daemon frees, resident";
  // The goal: the burst's peak over the size at rest within this many times one reload's, and
  // a few MiB of room.
  constexpr double times = 2.5, room_mib = 8;
  Daemon d;
  d.write_config("config.json", three_megabytes_of_bindings());
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  const pid_t pid = d.program->pid();
  const std::string reload = R"(EXEC {"config":"Reload"})";
  // The peak over the size at rest of the reloads `clients` clients ask at once, once they have
  // ended; at rest means with the heap trimmed after what ran before.
  const auto peak_of = [&](int clients) {
    EXPECT_TRUE(settled(pid, 300ms, 60s));
    const double rest = resident_mib(pid);
    EXPECT_TRUE(reset_peak(pid));
    EXPECT_EQ(flood(d, clients, 1, [&](int) { return reload; }), clients);
    EXPECT_TRUE(settled(pid, 300ms, 120s));
    return peak_resident_mib(pid) - rest;
  };
  const double one = std::max(peak_of(1), peak_of(1));
  const double burst = peak_of(64);
  std::printf("one reload of 3 MB: +%.1f MiB at the peak; 64 at once: +%.1f MiB (%.2fx)\n", one, burst, burst / one);
  EXPECT_LT(burst, times * one + room_mib) << "one reload: +" << one << " MiB";
  d.quit();
}

TEST(DaemonMemory, WhileLightWorkGoesOnWhatABurstFreedIsGivenBack) {
  if (sanitizer_allocator) GTEST_SKIP() << "a sanitizer's allocator keeps what the daemon frees, resident";
  // The goal: 5 s after the burst, with one show every 20 ms still running, no more than this
  // over the size before it: what the windows keep and the parked threads hold.
  constexpr double after_burst_mib = 24;
  Daemon d;
  d.write_config("config.json", three_megabytes_of_bindings());
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  const pid_t pid = d.program->pid();
  const double idle = resident_mib(pid);

  // The trickle runs from before the burst until the end, so that no quiet spell follows it.
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    for (auto at = std::chrono::steady_clock::now(); trickling; at += 20ms) {
      std::this_thread::sleep_until(at);
      (void)d.request(R"(EXEC {"ucs":{}})");
    }
  });
  // 8 clients reload as fast as they are answered, for 4 s.
  std::atomic<double> height{idle};
  const auto burst_end = std::chrono::steady_clock::now() + 4s;
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      while (std::chrono::steady_clock::now() < burst_end) (void)d.request(R"(EXEC {"config":"Reload"})");
    });
  }
  while (std::chrono::steady_clock::now() < burst_end) {
    height = std::max(height.load(), resident_mib(pid));
    std::this_thread::sleep_for(50ms);
  }
  for (auto& c : clients) c.join();
  const bool back = eventually([&] { return resident_mib(pid) - idle < after_burst_mib; }, 5s, 50ms);
  EXPECT_TRUE(back) << resident_mib(pid) - idle << " MiB over " << idle << " MiB idle 5 s after a burst that rose to +"
                    << height - idle << " MiB";
  trickling = false;
  trickle.join();
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
