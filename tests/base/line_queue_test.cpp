// The queue of lines for standard error (base/line_queue) in both its owners, the daemon's log and
// the PTSL transport library, each case once for each, in a process of its own whose standard
// error is a pipe (or a terminal) that the case reads itself: the owner's bound on what waits and
// the count of what it left out; with no thread to be had (a thread quota), a caller that writes
// in the thread's place only by writes that cannot wait, so that it returns at once when another
// writer takes the room it found, or a terminal reports room for less than what waits, and at the
// end of the process too; and what such a caller cannot write, which waits for the thread.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/line_queue.hpp"
#include "base/log.hpp"
#include "base/log_writer.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"
#include "support/left_out.hpp"
#include "support/pipe_case.hpp"
#include "support/stderr_rival.hpp"

namespace zimbrel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One owner of a queue, and how a case makes it write its lines.
struct Owner {
  const char* name;
  void (*start)();             // from now on its lines wait in its queue
  std::string (*line)(int n);  // the case's line number `n`
  bool (*say)(int n);          // has it written line `n`; whether the call did what it does besides
  std::size_t bound;           // the bytes that may wait
  CountForm count;             // its count of the lines left out
  std::size_t counts;          // the count lines one gap may take (below)
  // Its end, while a line waits and another writer takes the room the end finds; some end the
  // process.
  void (*end_while_room_is_taken)(Case& c, const std::string& before, const std::string& waiting);
};

// The daemon's log: lines of 64 bytes, as many as a caller likes. Its thread starts with
// `queue_lines`, before any line, so a gap is counted in one line.
std::string log_line(int n) {
  std::string text = "line " + std::to_string(n) + " ";
  return text.append(63 - text.size(), '.') + "\n";
}

bool log_say(int n) {
  log::write(log_line(n));
  return true;
}

// The log's end: the daemon's `finish`, with a bound, returns within it.
void log_end(Case& c, const std::string& before, const std::string& waiting) {
  const Clock::time_point began = Clock::now();
  c.expect(!log::finish(1s), "the end wrote a line past a full pipe");
  c.expect(stderr_rival_came(), "the end tried no write");
  c.expect(Clock::now() - began < 5s, "the end went on past its bound");
  c.expect(c.read() == before, "written past a full pipe");
  c.expect(log::finish(1s), "the end did not write what waited once the pipe had room");
  c.expect(c.read() == before + waiting, "not what waited");
}

// The PTSL library: the line of a command number it does not know, -1 - n, which it refuses
// without a service. Its thread starts with its first request, so a gap that began before the
// thread first ran may be counted in two lines, the count so far and the rest.
std::string ptsl_line(int n) { return "ptsl_send: unknown command_id " + std::to_string(-1 - n) + "\n"; }

bool ptsl_say(int n) {
  size_t len = 99;
  int32_t is_error = 0;
  const uint8_t* out = ptsl_send(-1 - n, nullptr, 0, &len, &is_error);
  return out == nullptr && len == 0 && is_error == 1;
}

// The library's end: the process's own, which writes what waits as long as standard error takes
// it. The case passes only once the end has tried its write, and the rival has taken the room.
void ptsl_end(Case& c, const std::string&, const std::string&) {
  arm_stderr_rival([&c] {
    c.fill();
    c.say_passed();
  });
  c.end_by_exit();
}

const Owner owners[] = {
    {"the daemon's log", &log::queue_lines, &log_line, &log_say, log::queue_bytes, log_count, 1, &log_end},
    {"the PTSL library", [] {}, &ptsl_line, &ptsl_say, std::size_t{64} << 10, ptsl_count, 2, &ptsl_end},
};

void each_owner(void (*run)(const Owner&)) {
  for (const Owner& o : owners) {
    SCOPED_TRACE(o.name);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run(o), ::testing::ExitedWithCode(0), "passed");
  }
}

void needs_root() {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
}

// Standard error full from the first line: every call returns at once; once the pipe is read,
// the lines that fitted the owner's bound come, in order from the first, then the count of the
// rest, then the line written after it.
[[noreturn]] void overflow_case(const Owner& o) {
  ::unsetenv("CLICOLOR_FORCE");
  Case c;
  o.start();
  c.fill();
  // A line is taken while less than the bound waits, all of them waiting: the pipe takes none.
  std::string kept;
  int n = 0;
  for (; kept.size() < o.bound; ++n) {
    c.expect(o.say(n), "not refused");
    kept += o.line(n);
  }
  constexpr int extra = 100;
  for (const int end = n + extra; n < end; ++n) c.expect(o.say(n), "not refused");
  c.expect(c.read_until(std::string(o.count.ends) + "\n"), "no count");
  c.expect(o.say(n), "not refused");
  c.expect(c.read_until(o.line(n)), "no line after the count");
  const std::string& text = c.read();
  c.expect(text.starts_with(kept), "not the lines that fit the bound, in order from the first");
  std::string_view rest = std::string_view(text).substr(kept.size());
  std::size_t counted = 0;
  std::size_t count_lines = 0;
  for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos && end + 1 < rest.size();
       rest.remove_prefix(end + 1)) {
    const std::optional<std::size_t> count = left_out_count(rest.substr(0, end), o.count);
    c.expect(count.has_value(), "not a count after the lines kept: " + std::string(rest.substr(0, end)));
    counted += *count;
    ++count_lines;
  }
  c.expect(counted == extra && count_lines <= o.counts && rest == o.line(n),
           "not the count of the rest, then the line after it: after the lines kept came:\n" +
               text.substr(kept.size(), 500));
  c.pass();
}

TEST(LineQueue, WhatOverflowsTheOwnersBoundIsLeftOutAndCountedWhereItWasLeftOut) { each_owner(overflow_case); }

// A thread quota reached before the owner's thread could start: each caller writes what standard
// error takes at once and returns; what is left waits, and is written in order by the thread,
// which starts at the first line after the quota is lifted. With `stderr_of_another`, standard
// error is a pipe of another user (`sudo -u svc zimbrel 2>&1 | tee log`), which the caller cannot
// open anew: it writes all the same.
[[noreturn]] void no_thread_case(const Owner& o, bool stderr_of_another) {
  Case c;
  const rlimit limit = c.no_threads(stderr_of_another);
  o.start();
  c.expect(o.say(0), "not refused");
  c.expect(c.read() == o.line(0), "not written by the caller");
  c.fill();
  for (int n = 1; n <= 3; ++n) c.expect(o.say(n), "not refused");  // each returns at once, the pipe full
  c.expect(c.read() == o.line(0), "written past a full pipe");
  c.expect(::setrlimit(RLIMIT_NPROC, &limit) == 0, "the quota not lifted");
  c.expect(o.say(4), "not refused");
  c.expect(c.read_until(o.line(4)), "not written once a thread could start");
  c.expect(c.read() == o.line(0) + o.line(1) + o.line(2) + o.line(3) + o.line(4), "not what waited, in order");
  c.pass();
}

TEST(LineQueue, WithNoThreadToBeHadACallerWritesOnlyWhatStandardErrorTakesAtOnce) {
  needs_root();
  each_owner([](const Owner& o) { no_thread_case(o, false); });
}

TEST(LineQueue, WithNoThreadACallerWritesAPipeOfAnotherUserWithoutOpeningIt) {
  needs_root();
  each_owner([](const Owner& o) { no_thread_case(o, /*stderr_of_another=*/true); });
}

// With no thread, another writer of the same pipe takes the room the caller found, between its
// look and its write (the rival fills the pipe just before the caller's write): the caller
// returns at once all the same, and its line waits for the next.
[[noreturn]] void room_taken_case(const Owner& o) {
  Case c;
  (void)c.no_threads();
  o.start();
  c.expect(o.say(0), "not refused");
  c.expect(c.read() == o.line(0), "not written by the caller");
  arm_stderr_rival([&c] { c.fill(); });
  c.expect(o.say(1), "not refused");
  c.expect(stderr_rival_came(), "the caller tried no write");
  c.expect(c.read() == o.line(0), "written past a full pipe");
  c.expect(o.say(2), "not refused");
  c.expect(c.read() == o.line(0) + o.line(1) + o.line(2), "not the line that waited, then the next");
  c.pass();
}

TEST(LineQueue, WithNoThreadACallerReturnsAtOnceWhenAnotherWriterTakesTheRoomItFound) {
  needs_root();
  each_owner(room_taken_case);
}

// The same at the process's end: the owner's end writes what waits, and another writer takes
// the room it found. It returns within its bound, and ends the process.
[[noreturn]] void end_room_taken_case(const Owner& o) {
  Case c;
  (void)c.no_threads();
  o.start();
  c.expect(o.say(0), "not refused");
  c.fill();
  c.expect(o.say(1), "not refused");  // waits: the pipe is full
  c.expect(c.read() == o.line(0), "written past a full pipe");
  arm_stderr_rival([&c] { c.fill(); });
  o.end_while_room_is_taken(c, o.line(0), o.line(1));
  c.pass();
}

TEST(LineQueue, WithNoThreadTheEndReturnsWhenAnotherWriterTakesTheRoomItFound) {
  needs_root();
  each_owner(end_room_taken_case);
}

// With no thread, standard error a terminal whose other side reads nothing for a while (an ssh
// session that hangs), then a little: it reports room, less than what waits. The caller writes
// what goes, returns at once, and the rest follows once the terminal is read; every line comes
// in order.
[[noreturn]] void terminal_case(const Owner& o) {
  Case c;
  c.use_terminal();
  (void)c.no_threads();
  o.start();
  c.expect(o.say(0), "not refused");
  c.expect(c.read() == o.line(0), "not written by the caller");
  c.fill();
  std::string expected = o.line(0);
  int n = 1;
  for (std::size_t waiting = 0; waiting < PIPE_BUF; ++n) {
    c.expect(o.say(n), "not refused");  // returns at once: the terminal has no room
    waiting += o.line(n).size();
    expected += o.line(n);
  }
  while (!Case::room()) c.expect(c.take(64) > 0, "the terminal reports no room once read");
  c.expect(o.say(n), "not refused");
  expected += o.line(n++);
  (void)c.read();
  c.expect(o.say(n), "not refused");
  expected += o.line(n);
  c.expect(c.read_until(o.line(n)), "not written once the terminal was read");
  c.expect(c.read() == expected, "not every line, in order");
  c.pass();
}

TEST(LineQueue, WithNoThreadACallerReturnsAtOnceFromATerminalWithRoomForLessThanWhatWaits) {
  needs_root();
  each_owner(terminal_case);
}

// With no thread, standard error a terminal of another user, which the caller cannot open a
// non-blocking description of its own of: it writes nothing, and its lines wait for the thread.
[[noreturn]] void terminal_of_another_case(const Owner& o) {
  Case c;
  c.use_terminal();
  const rlimit limit = c.no_threads(/*stderr_of_another=*/true);
  o.start();
  c.expect(o.say(0), "not refused");
  c.expect(c.read().empty(), "written by a write that could wait");
  c.expect(::setrlimit(RLIMIT_NPROC, &limit) == 0, "the quota not lifted");
  c.expect(o.say(1), "not refused");
  c.expect(c.read_until(o.line(1)), "not written once a thread could start");
  c.expect(c.read() == o.line(0) + o.line(1), "not what waited, in order");
  c.pass();
}

TEST(LineQueue, WithNoThreadACallerWritesNothingToATerminalOfAnotherUserAndTheThreadWritesItLater) {
  needs_root();
  each_owner(terminal_of_another_case);
}

// The last line of a fault, handed to the thread while it writes a line longer than PIPE_BUF in
// pieces (standard error a terminal that was full, read a little at a time): it comes after that
// line, never inside it.
[[noreturn]] void last_line_after_a_long_line_case() {
  Case c;
  c.use_terminal();
  base::LineQueue queue(std::size_t{1} << 20, [](std::size_t, std::string&) {});
  queue.queue_lines();
  c.fill();
  const std::string long_line = std::string(64 * PIPE_BUF, 'x') + "\n";
  queue.write(long_line);
  const Clock::time_point until = Clock::now() + 10s;
  while (c.read().find('x') == std::string::npos) {  // the thread is inside the long line
    c.expect(Clock::now() < until, "the long line not begun");
    std::this_thread::sleep_for(1ms);
  }
  const std::string last = "fatal: the last line\n";
  (void)queue.write_last(last, Clock::now());  // handed over: not waited for here
  c.expect(c.read_until(last), "the last line did not come");
  c.expect(c.read() == long_line + last, "the last line inside the long line, or not after it");
  c.pass();
}

TEST(LineQueue, TheLastLineOfAFaultComesAfterALineLongerThanPipeBufNotInsideIt) {
  passes(last_line_after_a_long_line_case);
}

}  // namespace
}  // namespace zimbrel::test
