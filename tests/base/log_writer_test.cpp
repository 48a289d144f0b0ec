// The daemon's log queue, each case in a process of its own (a death test) whose standard error
// is a pipe that the case reads itself: the bound on what waits and the count of what it left
// out, a line longer than a pipe keeps whole, a process that cannot have a thread for the log,
// then can, and two callers starting the thread at once.
#include "base/log_writer.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/log.hpp"
#include "base/repeated_failure.hpp"
#include "support/pipe_case.hpp"

namespace {

// Set: the next thread that this thread starts is slowed (below).
thread_local bool slow_next_start = false;
// A slowed start has made its thread (and returns a second later).
std::atomic<bool> slowed_start_made{false};

}  // namespace

// The sanitizers' own pthread_create, which a sanitized build has and this one stands in front of.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

// pthread_create as this binary has it: the real one, then, for a start that `slow_next_start`
// slows, a second before returning, while the new thread already runs.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*body)(void*), void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = __interceptor_pthread_create != nullptr
                                 ? &__interceptor_pthread_create
                                 : reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  const int rc = real(thread, attr, body, arg);
  if (rc == 0 && std::exchange(slow_next_start, false)) {
    slowed_start_made = true;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return rc;
}

namespace zimbrel::log {
namespace {

using namespace std::chrono_literals;
using test::Case;
using test::passes;

// Standard error blocked from the start: the lines that fit the bound wait and are written once it
// is read, in order, then the count of those left out, then what came after them; at the end,
// the count of a run that is not due yet.
[[noreturn]] void overflow_case() {
  ::unsetenv("CLICOLOR_FORCE");
  Case c;
  queue_lines();
  c.fill();
  // Lines of 64 bytes: the bound holds a whole number of them, the first among them already
  // being written, and the rest are left out.
  const auto line = [](int n) {
    std::string text = "line " + std::to_string(n) + " ";
    return text.append(63 - text.size(), '.') + "\n";
  };
  constexpr int kept = int(queue_bytes / 64);
  constexpr int extra = 100;
  for (int n = 0; n < kept + extra; ++n) write(line(n));
  repeated_failure("never left out: ", Error::TooManyCommands);
  c.expect(c.read_until("100 lines left out of the log: standard error did not take them\n"), "no count");
  write("after\n");
  c.expect(c.read_until("after\n"), "no line after the count");
  std::string expected;
  for (int n = 0; n < kept; ++n) expected += line(n);
  expected +=
      "warning: 100 lines left out of the log: standard error did not take them\n"
      "never left out: error.TooManyCommands\n"
      "after\n";
  c.expect(c.read() == expected, "not the lines kept, the count and the repeated failure, in order");
  // The end says a count that is due only a second after its run's line at once.
  repeated_failure("at the end: ", Error::TooManyCommands);
  repeated_failure("at the end: ", Error::TooManyCommands);
  c.expect(finish(std::chrono::milliseconds(800)), "the end waited for the count to be due");
  c.expect(c.read() == expected +
                           "at the end: error.TooManyCommands\n"
                           "at the end: error.TooManyCommands (1 more since the last line)\n",
           "not the run's line and its count");
  c.pass();
}

TEST(LogQueue, WhatOverflowsTheBoundIsLeftOutAndCountedInOneLineWhereItWasLeftOut) { passes(overflow_case); }

// A thread quota that the process has reached before its log's thread could start: every caller
// writes what standard error takes at once, in order, and never waits on it; what it cannot
// write waits, the repeated failures' counts too, for the next caller or for the thread, which
// starts at the first line after the quota is lifted.
[[noreturn]] void no_thread_case() {
  Case c;
  const rlimit limit = c.no_threads();
  queue_lines();
  write("one\n");
  repeated_failure("refused: ", Error::ThreadQuotaExceeded);
  repeated_failure("refused: ", Error::ThreadQuotaExceeded);
  c.expect(c.read() == "one\nrefused: error.ThreadQuotaExceeded\n", "not written by the callers");
  c.fill();
  write("two\n");  // returns at once, the pipe being full
  repeated_failure("refused: ", Error::ThreadQuotaExceeded);
  c.expect(c.read() == "one\nrefused: error.ThreadQuotaExceeded\n", "written past a full pipe");
  // The quota lifted: the next line starts the thread, which writes what waited once the
  // pipe is read, the count a second after the first refusal.
  c.expect(::setrlimit(RLIMIT_NPROC, &limit) == 0, "the quota not lifted");
  write("three\n");
  c.expect(c.read_until("(2 more since the last line)\n"), "no count");
  c.expect(c.read() ==
               "one\nrefused: error.ThreadQuotaExceeded\ntwo\nthree\n"
               "refused: error.ThreadQuotaExceeded (2 more since the last line)\n",
           "not what waited, in order");
  c.expect(finish(), "the end found lines still waiting");
  c.pass();
}

TEST(LogQueue, WithNoThreadToBeHadCallersWriteWithoutWaitingAndTheThreadStartsOnceItCan) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
  passes(no_thread_case);
}

// A line longer than a pipe takes in one write goes in pieces, all of it, in its place among the
// lines around it, alone in a text or not.
[[noreturn]] void long_line_case() {
  Case c;
  queue_lines();
  const std::string line = std::string(3 * PIPE_BUF + 7, 'x') + "\n";
  write("before\n" + line + "after\n");
  write(line);
  write("last\n");
  c.expect(c.read_until("last\n"), "not written");
  c.expect(c.read() == "before\n" + line + "after\n" + line + "last\n", "not the lines whole, in order");
  c.pass();
}

TEST(LogQueue, ALineLongerThanAPipeTakesAtOnceIsWrittenWholeInItsPlace) { passes(long_line_case); }

// Two callers start the log's thread at once: the first (the daemon's start-up) is still in the
// thread's start, the thread already waiting for lines, when the second adds a line. That line is
// written then, not when a later one comes.
[[noreturn]] void start_race_case() {
  Case c;
  std::thread first([] {
    slow_next_start = true;
    queue_lines();
  });
  while (!slowed_start_made) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(100ms);  // the new thread waits for lines by now
  write("second\n");
  c.expect(c.read_until("second\n"), "the line waits for a later one");
  first.join();
  c.pass();
}

TEST(LogQueue, ALineAddedWhileAnotherCallerStartsTheThreadIsWrittenWithoutALaterOne) { passes(start_race_case); }

}  // namespace
}  // namespace zimbrel::log
