// Round trips per second through the daemon's control socket ("RUN" of a binding whose command
// does nothing observable: the request, a worker started, "OK"), from 1, 8, 64 and 256 clients
// at once, each client connecting, writing its line, reading the reply and closing, over and
// over. The floor: the same clients against a bare server in a process of its own that accepts
// one connection at a time, reads the line and writes "OK\n". The two sides alternate round by
// round; each reports the median of its rounds and the answered and failed requests in total,
// and the ratio daemon / bare is the median of the rounds' own ratios. Goal: at least 0.6 at 8, 64 and 256 clients,
// every request answered.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/os/cloexec_socket.hpp"
#include "base/unix_socket.hpp"
#include "common/rounds.hpp"
#include "support/support.hpp"

using namespace std::chrono_literals;
namespace test = zimbrel::test;

namespace {

constexpr std::string_view request_line = "RUN noop\n";

// One request, the whole reply; true when the reply is "OK\n".
bool round_trip(const std::string& path) {
  auto fd = zimbrel::base::unix_socket::connect(path);
  if (!fd) return false;
  bool ok =
      ::send(*fd, request_line.data(), request_line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request_line.size());
  char buf[64];
  std::size_t got = 0;
  for (ssize_t n; ok && got < sizeof buf && (n = ::recv(*fd, buf + got, sizeof buf - got, 0)) > 0;)
    got += static_cast<std::size_t>(n);
  ::close(*fd);
  return ok && std::string_view(buf, got) == "OK\n";
}

// The bare server's loop, in a child process: one connection at a time.
[[noreturn]] void bare_server(const std::string& path) {
  ::unlink(path.c_str());
  int listening = zimbrel::base::unix_socket::bind(path).value_or(-1);
  if (listening < 0 || ::listen(listening, 128) != 0) ::_exit(1);
  char buf[4096];
  for (;;) {
    int c = zimbrel::base::os::accept_cloexec(listening);
    if (c < 0) continue;
    std::size_t used = 0;
    for (ssize_t n; used < sizeof buf && (n = ::recv(c, buf + used, sizeof buf - used, 0)) > 0;) {
      used += static_cast<std::size_t>(n);
      if (std::memchr(buf, '\n', used) != nullptr) break;
    }
    (void)!::send(c, "OK\n", 3, MSG_NOSIGNAL);
    ::close(c);
  }
}

struct Tally {
  std::atomic<long> answered{0};
  std::atomic<long> failed{0};
};

// `clients` threads doing round trips for `span`; returns requests answered per second.
double load(const std::string& path, int clients, std::chrono::milliseconds span, Tally& tally) {
  std::atomic<bool> stop{false};
  std::atomic<long> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        if (round_trip(path))
          answered.fetch_add(1, std::memory_order_relaxed);
        else
          tally.failed.fetch_add(1, std::memory_order_relaxed);
      }
    });
  const auto begin = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  stop = true;
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  tally.answered += answered.load();
  return static_cast<double>(answered.load()) / seconds;
}

std::string bench_config() {
  // "noop" posts no key (a key press without a key does nothing).
  return R"([{"name":"noop","command":{"macos":{"command":"keypress"}}}])";
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = zimbrel::bench::rounds_argument(argc, argv, 5);
  ::signal(SIGPIPE, SIG_IGN);
  test::TempHome home;
  const std::string bare_path = home.path() + "/bare.sock";
  const pid_t bare = ::fork();
  if (bare == 0) bare_server(bare_path);

  home.make_support_dir();
  home.write_file("Library/Application Support/zimbrel/config.json", bench_config());
  auto env = test::base_env(home.path());
  env["ZIMBREL_SIM_SOCKET"] = home.path() + "/desktop.sock";
  auto daemon = test::Program::start(ZIMBREL_BINARY, env);
  if (!daemon) {
    std::fprintf(stderr, "cannot start the daemon: %s\n", daemon.error().c_str());
    return 1;
  }
  const std::string socket = home.daemon_socket();
  if (!test::wait_for_socket(socket, 10s) || !test::wait_for_socket(bare_path, 10s)) {
    std::fprintf(stderr, "a server does not listen:\n%s", (*daemon)->stderr_text().c_str());
    return 1;
  }

  const int client_counts[] = {1, 8, 64, 256};
  std::map<std::string, Tally> tallies;
  zimbrel::bench::Rounds r;
  for (int clients : client_counts) {
    for (const char* side : {"daemon", "bare"}) {
      const std::string name = std::string(side) + " " + std::to_string(clients);
      const std::string& path = std::string_view(side) == "daemon" ? socket : bare_path;
      r.add(name, [&, clients, name] { return load(path, clients, 300ms, tallies[name]); });
    }
  }
  r.run(rounds);
  ::kill(bare, SIGKILL);
  ::waitpid(bare, nullptr, 0);

  std::printf("control socket RUN: medians of %d alternating rounds of 300 ms\n", rounds);
  std::printf("%-8s %14s %14s %7s %18s %18s\n", "clients", "daemon req/s", "bare req/s", "ratio", "daemon ans/failed",
              "bare ans/failed");
  for (int clients : client_counts) {
    const std::string n = std::to_string(clients);
    const double ours = r.median_of("daemon " + n), floor = r.median_of("bare " + n);
    const double ratio = r.median_ratio("daemon " + n, "bare " + n);
    const Tally& d = tallies["daemon " + n];
    const Tally& b = tallies["bare " + n];
    std::printf("%-8d %14.0f %14.0f %7.2f %11ld/%-6ld %11ld/%-6ld\n", clients, ours, floor, ratio, d.answered.load(),
                d.failed.load(), b.answered.load(), b.failed.load());
  }
  std::printf("goal: ratio >= 0.6 at 8, 64 and 256 clients, no request failed\n");
}
