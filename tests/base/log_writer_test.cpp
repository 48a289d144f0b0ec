// The daemon's log queue, each case in a process of its own (a death test) whose standard error
// is a pipe that the case reads itself: its repeated failures' lines and counts past the bound and
// with no thread for the log, a line longer than a pipe keeps whole, and two callers starting the
// thread at once.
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

// The log's own wiring of its queue: its bound, the form of its count and its repeated failures,
// whose lines are never left out. (The bound and the count of plain lines, and its callers with
// no thread to be had: tests/base/line_queue_test.cpp, beside the PTSL library's.) Standard error
// blocked from the start: a text as large as the bound is taken whole, the next is left out and
// counted, a repeated failure's line is not; at the end, the count of a run that is not due yet.
[[noreturn]] void repeated_failures_past_the_bound_case() {
  ::unsetenv("CLICOLOR_FORCE");
  Case c;
  queue_lines();
  c.fill();
  const std::string dump = std::string(queue_bytes - 1, '.') + "\n";
  write(dump);  // taken whole: less than the bound waited
  write("left out\n");
  repeated_failure("never left out: ", Error::TooManyCommands);
  c.expect(c.read_until("never left out: error.TooManyCommands\n"), "no repeated failure");
  write("after\n");
  c.expect(c.read_until("after\n"), "no line after the count");
  const std::string expected = dump +
                               "warning: 1 line left out of the log: standard error did not take them\n"
                               "never left out: error.TooManyCommands\n"
                               "after\n";
  c.expect(c.read() == expected, "not the text kept, the count and the repeated failure, in order");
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

TEST(LogQueue, ARepeatedFailuresLineIsNeverLeftOutAndTheEndSaysItsCountBeforeItIsDue) {
  passes(repeated_failures_past_the_bound_case);
}

// A thread quota that the process has reached before its log's thread could start: a repeated
// failure's line is written by its caller as far as standard error takes it at once; its count
// waits, past a full pipe, for the thread, which starts at the first line after the quota is
// lifted and says it when due.
[[noreturn]] void repeated_failures_without_a_thread_case() {
  Case c;
  const rlimit limit = c.no_threads();
  queue_lines();
  repeated_failure("refused: ", Error::ThreadQuotaExceeded);
  repeated_failure("refused: ", Error::ThreadQuotaExceeded);
  c.expect(c.read() == "refused: error.ThreadQuotaExceeded\n", "not written by the caller");
  c.fill();
  repeated_failure("refused: ", Error::ThreadQuotaExceeded);  // returns at once, the pipe being full
  c.expect(c.read() == "refused: error.ThreadQuotaExceeded\n", "written past a full pipe");
  c.expect(::setrlimit(RLIMIT_NPROC, &limit) == 0, "the quota not lifted");
  write("next\n");
  c.expect(c.read_until("(2 more since the last line)\n"), "no count");
  c.expect(c.read() ==
               "refused: error.ThreadQuotaExceeded\nnext\n"
               "refused: error.ThreadQuotaExceeded (2 more since the last line)\n",
           "not what waited, in order");
  c.expect(finish(), "the end found lines still waiting");
  c.pass();
}

TEST(LogQueue, WithNoThreadToBeHadARepeatedFailuresCountWaitsForTheThread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
  passes(repeated_failures_without_a_thread_case);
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
