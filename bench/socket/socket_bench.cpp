// Requests per second through the daemon's control socket: "RUN" of a binding whose command
// does nothing observable, and "LIST" of 72 names, from one client and from 8 at once; beside
// them, a bare connect-write-read-close round trip on a Unix socket served by one thread of
// this process, the limit for a server that takes one connection at a time.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/unix_socket.hpp"
#include "support/support.hpp"

using namespace std::chrono_literals;
namespace test = zimbrel::test;

namespace {

int connect_to(const std::string& path) { return zimbrel::base::unix_socket::connect(path).value_or(-1); }

// One request, the whole reply; false when the connection failed.
bool round_trip(const std::string& path, std::string_view line, std::size_t& reply_bytes) {
  int fd = connect_to(path);
  if (fd < 0) return false;
  bool ok = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  char buf[8192];
  reply_bytes = 0;
  for (ssize_t n; ok && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply_bytes += static_cast<std::size_t>(n);
  ::close(fd);
  return ok && reply_bytes > 0;
}

// A bare server: accept, read one line, write "OK\n", close; one connection at a time.
class BareServer {
 public:
  explicit BareServer(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    fd_ = zimbrel::base::unix_socket::bind(path_).value_or(-1);
    if (fd_ < 0 || ::listen(fd_, 128) != 0) std::perror("bare server");
    thread_ = std::thread([this] {
      char buf[4096];
      while (!stop_.load()) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::size_t used = 0;
        for (ssize_t n; used < sizeof buf && (n = ::recv(c, buf + used, sizeof buf - used, 0)) > 0;) {
          used += static_cast<std::size_t>(n);
          if (std::memchr(buf, '\n', used) != nullptr) break;
        }
        (void)!::send(c, "OK\n", 3, MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~BareServer() {
    stop_.store(true);
    ::close(connect_to(path_));  // wakes the accept
    thread_.join();
    ::close(fd_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void requests(benchmark::State& state, const std::string& path, std::string_view line) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (!round_trip(path, line, bytes)) {
      state.SkipWithError("no reply");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["reply_bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgThreads);
}

std::string bench_config() {
  // "noop" posts no key (a key press without a key does nothing); 71 more names make "LIST"
  // as long as the built-in table's.
  std::string json = R"([{"name":"noop","command":{"macos":{"command":"keypress"}}})";
  for (int i = 1; i < 72; ++i) {
    json += R"(,{"name":"Binding number )" + std::to_string(i) + R"(","command":{"macos":{"command":"keypress"}}})";
  }
  return json + "]";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  test::TempHome home;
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
  if (!test::wait_for_socket(socket, 10s)) {
    std::fprintf(stderr, "the daemon does not listen:\n%s", (*daemon)->stderr_text().c_str());
    return 1;
  }
  BareServer bare(home.path() + "/bare.sock");

  for (int threads : {1, 8}) {
    benchmark::RegisterBenchmark("bare_round_trip",
                                 [&](benchmark::State& s) { requests(s, bare.path(), "RUN noop\n"); })
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("socket_RUN_noop", [&](benchmark::State& s) { requests(s, socket, "RUN noop\n"); })
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("socket_LIST", [&](benchmark::State& s) { requests(s, socket, "LIST\n"); })
        ->Threads(threads)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
