// The crash report when a stack runs out: on the main thread, on a thread of the daemon's own,
// and on a worker of the pool that commands run on; and its first line, written whole at once.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "app/crash.hpp"
#include "base/thread.hpp"
#include "base/worker_pool.hpp"
#include "support/seccomp.hpp"

namespace zimbrel::app {
namespace {

volatile int never = -1;  // a depth the recursion never reaches, unknown to the compiler

// Recurses until the stack is gone. The frame's bytes, used after the call, keep the compiler
// from making a loop of it.
[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[512];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (depth == never) return 0;
  return recurse(depth + 1) + frame[depth % sizeof frame];
}

void overflow() { (void)recurse(0); }

// Where the stack runs out.
struct Place {
  const char* name;
  void (*run)();
};

const Place places[] = {
    {"MainThread", [] { overflow(); }},
    {"SpawnedThread", [] { (void)base::spawn_detached(overflow); }},
    {"PoolWorker", [] { (void)base::worker_pool().run(overflow); }},
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class StackOverflow : public testing::TestWithParam<Place> {};

TEST_P(StackOverflow, PrintsTheCrashReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_signal_handlers();
        GetParam().run();
        // A thread's overflow ends the process long before this.
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "zimbrel: fatal signal SEGV, stack trace:\n");
}

INSTANTIATE_TEST_SUITE_P(Everywhere, StackOverflow, testing::ValuesIn(places),
                         [](const testing::TestParamInfo<Place>& info) { return info.param.name; });

constexpr std::string_view first_line = "zimbrel: fatal signal SEGV, stack trace:\n";

// Refuses every write to standard error shorter than `bytes`.
void refuse_short_stderr_writes(std::uint32_t bytes) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDERR_FILENO, 0, 5),
      // The length, the third argument, in its two halves (the low one first on this machine).
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, bytes, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  test::install_seccomp_filter(filter);
}

// The report's first line is one write, so that no line another thread writes meanwhile can
// come inside it: with every shorter write to standard error refused, it still comes whole.
TEST(CrashReport, WritesItsFirstLineAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_signal_handlers();
        refuse_short_stderr_writes(std::uint32_t(first_line.size()));
        ::raise(SIGSEGV);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGSEGV), std::string(first_line));
}

}  // namespace
}  // namespace zimbrel::app
