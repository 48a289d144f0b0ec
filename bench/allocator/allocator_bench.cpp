// The daemon's allocator settings against the C library's own: two daemons of the same binary
// serve 3,000 bindings with names of 320 characters and more (a "LIST" of about a megabyte),
// one as built, the other with its mallopt made a no-op by a preloaded library (glibc's own
// thresholds, which rise as large blocks are freed). In alternating rounds each is given:
//
//   list   1,500 "LIST"s from 6 clients at once: the daemon's CPU time and the median latency
//   shows  2,000 hot-key list shows sent back to back by one client: CPU time and refusals
//          (commands past the bound on those running at once)
//   both   1,000 "LIST"s from 4 clients and 1,500 shows from a fifth, at once: CPU time, refusals
//
// (Enough of each that the daemon's CPU time, counted in the system's clock ticks, is tenths of
// a second a round rather than a few ticks.)
//
// CPU time is the daemon's (user and system, /proc/<pid>/stat) from the first request until a
// moment after the last reply, once its commands are done and its refusals said; since a refused
// show costs next to nothing, the ratio is taken on CPU time per request that ran. Each figure
// is the median over rounds, and each ratio (ours / glibc's own) the median of the rounds'
// ratios; the goal is at most 1.2x. The first argument is the number of rounds (5 by default).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/rounds.hpp"
#include "common/serving_daemon.hpp"
#include "support/repeated_lines.hpp"
#include "support/support.hpp"

using namespace std::chrono_literals;
namespace test = zimbrel::test;
namespace bench = zimbrel::bench;

namespace {

// A refusal's repeated-failure summary comes at most a second after the last refusal.
constexpr auto settle = 1200ms;

double cpu_seconds(pid_t pid) {
  return static_cast<double>(test::cpu_ticks(pid)) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A daemon serving the long names, with `preload` in LD_PRELOAD when given.
struct Daemon : bench::ServingDaemon {
  std::size_t said = 0;  // how much of its standard error has been read for refusals

  explicit Daemon(const char* preload)
      : ServingDaemon(test::long_named_bindings(),
                      preload != nullptr ? test::Env{{"LD_PRELOAD", preload}} : test::Env{}) {}

  std::string request(std::string_view line) const {
    return test::send_line(home.daemon_socket(), line, 30s).value_or("");
  }

  // Refusals of shows said on standard error since the last call, in whole lines.
  long refusals() {
    const std::string text = program->stderr_text();
    const std::size_t end = text.rfind('\n') + 1;  // 0 when no line has ended
    if (end <= said) return 0;
    const test::Told told = test::told(text.substr(said, end - said), "socket exec failed: error.TooManyCommands");
    said = end;
    return static_cast<long>(told.failures);
  }
};

constexpr std::string_view show_hotkeys = R"(EXEC {"macos":{"command":"show_hotkeys"}})";

struct Figures {
  double cpu = 0;
  double latency_ms = 0;  // median of the LISTs'
  long refused = 0;
  int failed = 0;  // LISTs not answered in full, shows not answered OK
};

// `lists` LISTs spread over `list_clients` clients and `shows` shows from one more, at once.
Figures load(Daemon& d, int list_clients, int lists, int shows) {
  (void)d.refusals();
  const pid_t pid = d.program->pid();
  const double cpu_before = cpu_seconds(pid);
  std::atomic<int> failed{0};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(list_clients));
  std::vector<std::thread> clients;
  for (int c = 0; c < list_clients; ++c) {
    clients.emplace_back([&, c] {
      for (int i = c; i < lists; i += list_clients) {
        std::string reply;
        const double s = bench::seconds([&] { reply = d.request("LIST"); });
        latencies[static_cast<std::size_t>(c)].push_back(s * 1000);
        if (reply.size() < 900'000) ++failed;
      }
    });
  }
  if (shows > 0) {
    clients.emplace_back([&] {
      for (int i = 0; i < shows; ++i)
        if (d.request(show_hotkeys) != "OK\n") ++failed;
    });
  }
  for (auto& t : clients) t.join();
  std::this_thread::sleep_for(settle);
  Figures f;
  f.cpu = cpu_seconds(pid) - cpu_before;
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  f.latency_ms = bench::median(all);
  f.refused = d.refusals();
  f.failed = failed.load();
  return f;
}

struct Case {
  const char* name;
  int list_clients, lists, shows;
};
constexpr Case cases[] = {
    {"list", 6, 1500, 0},
    {"shows", 0, 0, 2000},
    {"both", 4, 1000, 1500},
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = bench::rounds_argument(argc, argv, 5);
  std::printf("allocator: the daemon as built (ours) against glibc's own thresholds (own), %d rounds\n", rounds);
  std::printf("  %-6s %-5s %8s %10s %9s %9s %7s\n", "case", "", "cpu s", "ms per run", "LIST ms", "refused", "failed");
  // Each case has two daemons of its own, so that what one case leaves (a trim, parked threads)
  // changes nothing in the next.
  for (const Case& kase : cases) {
    Daemon ours(nullptr), own(GLIBC_OWN_THRESHOLDS);
    // Every figure of every round, by daemon; Rounds keeps one number per measure, so each
    // measure records the rest beside it.
    struct Kept {
      std::vector<double> cpu, latency, refused, failed;
    };
    Kept kept[2];
    bench::Rounds r;
    for (int which = 0; which < 2; ++which) {
      Daemon& d = which == 0 ? ours : own;
      Kept& k = kept[which];
      r.add(which == 0 ? "ours" : "own", [&d, &k, &kase] {
        const Figures f = load(d, kase.list_clients, kase.lists, kase.shows);
        k.cpu.push_back(f.cpu);
        k.latency.push_back(f.latency_ms);
        k.refused.push_back(static_cast<double>(f.refused));
        k.failed.push_back(f.failed);
        // A refused show costs next to nothing: the measure is CPU per request that ran.
        const double ran = static_cast<double>(kase.lists + kase.shows) - static_cast<double>(f.refused);
        return f.cpu * 1000 / std::max(1.0, ran);
      });
    }
    r.run(rounds);
    for (int which = 0; which < 2; ++which) {
      const Kept& k = kept[which];
      const char* label = which == 0 ? "ours" : "own";
      std::printf("  %-6s %-5s %8.2f %10.2f %9.1f %9.0f %7.0f\n", kase.name, label, bench::median(k.cpu),
                  r.median_of(label), bench::median(k.latency), bench::median(k.refused), bench::median(k.failed));
    }
    std::vector<double> latency_ratios;
    for (std::size_t i = 0; i < kept[0].latency.size() && i < kept[1].latency.size(); ++i)
      if (kept[1].latency[i] > 0) latency_ratios.push_back(kept[0].latency[i] / kept[1].latency[i]);
    std::printf("  %-6s ratio ours / own: CPU per run %.2fx", kase.name, r.median_ratio("ours", "own"));
    if (!latency_ratios.empty()) std::printf(", LIST latency %.2fx", bench::median(latency_ratios));
    std::printf("  (goal <= 1.2x)\n");
  }
}
