// Start-up cost of the daemon: the time from starting the process to its control socket
// accepting a connection (seen as common/accepting.hpp does, without polling), and its
// resident memory once started, with no configuration file and with a realistic 10 MB
// "config.json". The floors: a bare program that binds and listens on a socket, and the
// daemon's own binary loading and exiting at once (`zimbrel --help`), started the same way,
// in alternating rounds. Prints medians and the ratios to both. Goals: within 20 ms, within
// 1.3x the load and exit, and 30 MB.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/accepting.hpp"
#include "common/config_text.hpp"
#include "common/rounds.hpp"
#include "support/support.hpp"

using namespace zimbrel::test;
using namespace std::chrono_literals;

namespace {

std::vector<double> daemon_rss, large_rss;  // MiB

// One start of the daemon; `config` is written as "config.json" first when not empty.
double start_daemon(const std::string& config, std::vector<double>& rss) {
  TempHome home;
  std::filesystem::create_directories(home.path() + "/Library/Application Support/zimbrel");
  if (!config.empty()) home.write_file("Library/Application Support/zimbrel/config.json", config);
  Env env = daemon_env(home);
  zimbrel::bench::Accepting accepting(home.daemon_socket());
  const auto begin = std::chrono::steady_clock::now();
  auto daemon = Program::start(ZIMBREL_BINARY, env);
  if (!daemon) return -1;
  const double ms = accepting.since(begin);
  Desktop(env["ZIMBREL_SIM_SOCKET"]).ready(5s);  // start-up has reached the run loop
  rss.push_back(resident_mib((*daemon)->pid()));
  return ms;
}

// The same binary loading and exiting at once (`zimbrel --help`): what start-up costs before
// any of its own work, started the same way; milliseconds to its exit.
double load_and_exit() {
  TempHome home;
  const auto begin = std::chrono::steady_clock::now();
  auto daemon = Program::start(ZIMBREL_BINARY, base_env(home.path()), {"--help"});
  if (!daemon || !(*daemon)->wait_exit(10s)) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double start_bare() {
  TempHome home;
  const std::string path = home.path() + "/bare.sock";
  zimbrel::bench::Accepting accepting(path);
  const auto begin = std::chrono::steady_clock::now();
  auto bare = Program::start(BARE_LISTEN, base_env(home.path()), {path});
  if (!bare) return -1;
  return accepting.since(begin);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = zimbrel::bench::rounds_argument(argc, argv, 9);
  const std::string large = zimbrel::bench::realistic_json(10'000'000);
  zimbrel::bench::Rounds r;
  r.add("bare", [] { return start_bare(); });
  r.add("load and exit", [] { return load_and_exit(); });
  r.add("daemon", [] { return start_daemon("", daemon_rss); });
  r.add("daemon 10 MB", [&] { return start_daemon(large, large_rss); });
  r.run(rounds);

  const double bare = r.median_of("bare");
  std::printf("start to socket accepting (seen by a watch on its folder), medians of %d alternating rounds\n", rounds);
  std::printf("  bare bind/listen program:        %7.2f ms\n", bare);
  const double loaded = r.median_of("load and exit");
  std::printf("  daemon binary, load and exit:    %7.2f ms\n", loaded);
  std::printf("  daemon, no configuration:        %7.2f ms  ratio %.2f  RSS %.1f MB\n", r.median_of("daemon"),
              r.median_of("daemon") / bare, zimbrel::bench::median(daemon_rss));
  std::printf("  daemon, %.1f MB config.json:     %7.2f ms  ratio %.2f  RSS %.1f MB\n", large.size() / 1e6,
              r.median_of("daemon 10 MB"), r.median_of("daemon 10 MB") / bare, zimbrel::bench::median(large_rss));
  std::printf("daemon, no configuration / its load and exit: %.2f (median of the rounds' ratios %.2f)\n",
              r.median_of("daemon") / loaded, r.median_ratio("daemon", "load and exit"));
  std::printf("goals: start to accepting <= 20 ms and <= 1.3x the binary's load and exit; RSS <= 30 MB\n");
}
