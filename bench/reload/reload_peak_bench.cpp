// The peak memory of reloads asked at once, against that of one reload, on the daemon seen from
// outside over a realistic 8 MB "config.json". Cases: one reload from the socket (the floor);
// 64 at once from the socket (64 clients); 64 presses of the reload key (Hyper-I) as fast as
// fingers drum; 32 of each at once. Every round measures each case in turn on one daemon. A
// case's figure is the peak resident size (VmHWM, started anew through clear_refs just before
// the reloads are asked) over the resident size at rest just before, taken once the daemon is
// at rest again (no thread running for 300 ms: every reload asked has ended and the heap has
// been trimmed). Prints each case's median peak and the median time from its first request to
// the daemon at rest, and the goal's ratio: the median over rounds of (64 at once / one), goal
// at most 2.5 (plus a few MiB). The first argument is the number of rounds (5).
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/config_text.hpp"
#include "common/rounds.hpp"
#include "common/serving_daemon.hpp"
#include "support/support.hpp"

using namespace std::chrono_literals;
namespace bench = zimbrel::bench;
namespace test = zimbrel::test;

namespace {

constexpr std::string_view reload = R"(EXEC {"config":"Reload"})";
constexpr auto at_rest = 300ms;

// The realistic bindings with the reload key first, so that Hyper-I reloads.
std::string configuration() {
  const std::string rest = bench::realistic_json(8 << 20);
  return R"([{"name":"Reload","key":"i","modifiers":["hyper"],"command":{"config":"Reload"}},)" + rest.substr(1);
}

struct Daemon : bench::ServingDaemon {
  using ServingDaemon::ServingDaemon;

  pid_t pid() const { return program->pid(); }
  void socket_reloads(int count) const {
    std::vector<std::thread> clients;
    for (int i = 0; i < count; ++i) {
      clients.emplace_back([&] {
        if (test::send_line(home.daemon_socket(), reload, 30s).value_or("") != "OK\n")
          std::fprintf(stderr, "a reload was not answered OK\n");
      });
    }
    for (std::thread& c : clients) c.join();
  }
  void key_reloads(int count) const {
    std::string line = "keys";
    for (int i = 0; i < count; ++i) line += " i+hyper";
    (void)desktop().request(line);
  }

  // Peak MiB over the size at rest of what `ask` starts; `took` gets the seconds from its start
  // to the daemon at rest.
  template <class Ask>
  double peak_of(Ask ask, std::vector<double>& took) {
    (void)program->stderr_text();  // the key's lines must not fill the daemon's pipe
    if (!test::settled(pid(), at_rest, 120s)) std::fprintf(stderr, "the daemon did not come to rest\n");
    const double rest = test::resident_mib(pid());
    if (!test::reset_peak(pid())) std::fprintf(stderr, "cannot reset the peak\n");
    const auto began = std::chrono::steady_clock::now();
    ask();
    const auto ended = test::settled(pid(), at_rest, 300s);
    if (!ended) std::fprintf(stderr, "the reloads did not end\n");
    took.push_back(std::chrono::duration<double>(ended.value_or(began) - began).count());
    return test::peak_resident_mib(pid()) - rest;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = bench::rounds_argument(argc, argv, 5);
  Daemon d(configuration());
  std::printf("reloads of a realistic 8 MB config.json, %d rounds (idle %.1f MiB)\n", rounds,
              test::resident_mib(d.pid()));
  struct Case {
    const char* name;
    std::function<void()> ask;
    std::vector<double> took;
  };
  std::vector<Case> cases = {
      {"one", [&] { d.socket_reloads(1); }, {}},
      {"64 socket", [&] { d.socket_reloads(64); }, {}},
      {"64 key", [&] { d.key_reloads(64); }, {}},
      {"32 key + 32 socket",
       [&] {
         std::thread keys([&] { d.key_reloads(32); });
         d.socket_reloads(32);
         keys.join();
       },
       {}},
  };
  bench::Rounds r;
  for (Case& c : cases) r.add(c.name, [&d, &c] { return d.peak_of(c.ask, c.took); });
  r.run(rounds);
  std::printf("  %-20s %12s %12s %10s\n", "case", "peak MiB", "x one", "s to rest");
  for (const Case& c : cases) {
    std::printf("  %-20s %+12.1f %12.2f %10.2f\n", c.name, r.median_of(c.name), r.median_ratio(c.name, "one"),
                bench::median(c.took));
  }
  std::printf("goal: 64 at once <= 2.5x one (+ a few MiB): %.2fx\n", r.median_ratio("64 socket", "one"));
}
