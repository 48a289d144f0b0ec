// The crash report when a stack runs out: on the main thread, on a thread of the daemon's own,
// and on a worker of the pool that commands run on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "app/crash.hpp"
#include "base/thread.hpp"
#include "base/worker_pool.hpp"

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

}  // namespace
}  // namespace zimbrel::app
