// What checking the transport library's file costs, beside loading it. Three cases alternate
// round by round: the check alone (library_fault over the built library, in this process, per
// call); the daemon's whole way to a loaded library (open_library_file: open, kind, loaded
// already, check, load by path, both looks at the path); and a bare dlopen of the same file.
// Each load runs in a child process of its own, so that every one loads the library and its
// some fifty gRPC libraries afresh (from the page cache, as a daemon's first Pro Tools command
// after a previous run does). Goals: the check at most 1% of the bare load, the whole way at
// most 1.05 times it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/unique_fd.hpp"
#include "common/rounds.hpp"
#include "library_check.hpp"
#include "library_file.hpp"

namespace {

using zimbrel::bench::seconds;

// Milliseconds `load` took in a child process of its own; a negative figure when it failed.
double in_child(bool (*load)()) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    bool loaded = false;
    double ms = seconds([&] { loaded = load(); }) * 1e3;
    if (!loaded) ms = -1;
    (void)!::write(pipe_fds[1], &ms, sizeof ms);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  double ms = -1;
  if (child < 0 || ::read(pipe_fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
  ::close(pipe_fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return ms;
}

bool bare_load() { return ::dlopen(PTSL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL) != nullptr; }
bool daemon_load() { return ptsl::lazy::open_library_file(PTSL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL).has_value(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = zimbrel::bench::rounds_argument(argc, argv, 21);
  const zimbrel::base::UniqueFd fd(::open(PTSL_LIBRARY_FILE, O_RDONLY | O_CLOEXEC));
  if (!fd || !ptsl::lazy::library_fault(fd.get()).empty()) {
    std::fprintf(stderr, "%s does not pass the check\n", PTSL_LIBRARY_FILE);
    return 1;
  }
  constexpr int checks = 200;
  zimbrel::bench::Rounds bench;
  bench.add("check", [&] {
    return seconds([&] {
             for (int i = 0; i < checks; ++i) (void)ptsl::lazy::library_fault(fd.get());
           }) *
           1e3 / checks;
  });
  bench.add("whole", [] { return in_child(daemon_load); });
  bench.add("bare", [] { return in_child(bare_load); });
  bench.run(rounds);
  if (bench.median_of("whole") < 0 || bench.median_of("bare") < 0) {
    std::fprintf(stderr, "a load failed\n");
    return 1;
  }
  std::printf("the library check beside the load it guards, %d rounds, medians\n", rounds);
  std::printf("  check %.1f us, bare dlopen %.2f ms, the daemon's whole way %.2f ms\n", bench.median_of("check") * 1e3,
              bench.median_of("bare"), bench.median_of("whole"));
  std::printf("  check / bare %.4f (goal <= 0.01), whole / bare %.3f (goal <= 1.05)\n",
              bench.median_ratio("check", "bare"), bench.median_ratio("whole", "bare"));
}
