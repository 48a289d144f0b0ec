// The library's fatal line under the want of memory: an internal fault ends the process, and its
// line ("ptsl: fatal: ...") is said first, made and written without allocating, so that memory
// running out, the very fault it reports, cannot keep it back, also where the caller has no write
// that cannot wait and the library's thread writes it; and a standard error that takes nothing
// holds the end no longer than its bound.
#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "ptsl.h"
#include "ptsl_testing.hpp"
#include "support/pipe_case.hpp"

namespace {

// Set: every allocation fails from now on, in this program and in the library, which takes the
// program's operator new.
std::atomic<bool> no_memory{false};

}  // namespace

void* operator new(std::size_t n) {
  if (no_memory.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

namespace zimbrel::test {
namespace {

bool send(int32_t command) {
  size_t len = 0;
  int32_t is_error = 0;
  return ptsl_send(command, nullptr, 0, &len, &is_error) == nullptr;
}

// The library's lines started and its thread running (a refusal said first), then no memory: the
// first request that needs the library's runtime fails to make it, and the library ends the
// process with its line. Nothing is served where the session would go.
TEST(PtslFatal, UnderTheWantOfMemoryTheFatalLineIsStillSaid) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ptsl::testing::set_target("unix:/nonexistent/ptsl.sock");
        (void)send(-1);
        (void)ptsl::testing::flush_lines();
        no_memory = true;
        (void)send(18);  // a known command: it needs the runtime
      },
      "ptsl_send: unknown command_id -1\nptsl: fatal: out of memory\n");
}

// The same with standard error a full pipe that nobody reads: the line and the lines queued
// before it wait for room no longer than the fault's bound, 2 seconds, and the process ends.
TEST(PtslFatal, AFullPipeHoldsTheEndNoLongerThanItsBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        Case c;
        ptsl::testing::set_target("unix:/nonexistent/ptsl.sock");
        (void)send(-1);
        c.fill();
        (void)send(-2);
        no_memory = true;
        (void)send(18);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(6));  // 2 s, and the test's own start
}

// Standard error a pipe or a terminal that root made, the process then a user of its own: it may
// not open a description of its own of it. A pipe is still written without waiting (through
// splice); a terminal leaves the caller no write that cannot wait, and the library's thread,
// which runs, writes the fatal line. Read, it comes; full, the process ends all the same, within
// the fault's bound (2 seconds). The abort is caught to read what came.
struct OfAnother {
  const char* what;
  bool terminal;
  bool full;
};

constexpr OfAnother of_another[] = {
    {"a pipe of another user", false, false},
    {"a terminal of another user", true, false},
    {"a full pipe of another user", false, true},
    {"a full terminal of another user", true, true},
};

const OfAnother* the_row = nullptr;
sigjmp_buf aborted;

// Back to the case, whose checks may allocate, which a signal's handler may not.
void on_abort(int) { siglongjmp(aborted, 1); }

[[noreturn]] void of_another_case() {
  Case c;
  if (the_row->terminal) c.use_terminal();
  ptsl::testing::set_target("unix:/nonexistent/ptsl.sock");
  (void)send(-1);  // the library's thread runs
  c.expect(ptsl::testing::flush_lines(), "the first line not written");
  c.own_user(/*stderr_of_another=*/true);
  if (the_row->full) c.fill();
  (void)::signal(SIGABRT, on_abort);
  const auto fault_at = std::chrono::steady_clock::now();
  if (sigsetjmp(aborted, 1) == 0) {
    no_memory = true;
    (void)send(18);
    no_memory = false;
    c.expect(false, "the fault did not end the process");
  }
  no_memory = false;
  const std::string what = the_row->what;
  c.expect(std::chrono::steady_clock::now() - fault_at < std::chrono::seconds(3),
           what + ": the process did not end within the bound");
  c.expect(the_row->full || c.read().ends_with("ptsl_send: unknown command_id -1\nptsl: fatal: out of memory\n"),
           what + ": no fatal line");
  c.pass();
}

TEST(PtslFatal, WhereTheCallerHasNoWriteThatCannotWaitTheLibrarysThreadWritesTheFatalLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
  for (const OfAnother& row : of_another) {
    SCOPED_TRACE(row.what);
    the_row = &row;
    passes(of_another_case);
  }
}

}  // namespace
}  // namespace zimbrel::test
