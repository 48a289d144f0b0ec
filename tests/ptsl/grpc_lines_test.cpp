// gRPC's own lines in a program that loaded the library: each comes through the library's queue
// as one line of the library's form, its message escaped and cut to a bound; an error line is
// written, or waited for within a bound, before gRPC's call returns, so gRPC's own end on a fault
// (its line, then abort) is said.
#include <grpc/grpc.h>
#include <grpc/support/log.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ptsl.h"
#include "ptsl_testing.hpp"
#include "support/pipe_case.hpp"

namespace zimbrel::test {
namespace {

std::string repeat(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

struct Message {
  const char* what;
  std::string text;      // as gRPC logs it
  std::string expected;  // the line written
};

Message messages[] = {
    {"a message of several lines, with a terminal's escape", "first\nsecond \x1b[31mred",
     "grpc: E file.cc:42: first\\nsecond \\x1b[31mred\n"},
    {"a message longer than what is kept", "head" + std::string(2000, 'x'),
     "grpc: E file.cc:42: head" + std::string(996, 'x') + " [cut]\n"},
    {"a message as long as what is kept, each byte an escape", std::string(1000, '\x01'),
     [] { return "grpc: E file.cc:42: " + repeat("\\x01", 1000) + "\n"; }()},
    {"a message cut inside a character", "ab" + repeat("\u20ac", 700),
     "grpc: E file.cc:42: ab" + repeat("\u20ac", 332) + " [cut]\n"},
    {"a message of continuation bytes alone, longer than what is kept", std::string(2000, '\x80'),
     "grpc: E file.cc:42: " + repeat("\\x80", 1000) + " [cut]\n"},
};

[[noreturn]] void grpc_lines_case() {
  Case c;
  size_t len = 0;
  int32_t is_error = 0;
  (void)ptsl_send(-1, nullptr, 0, &len, &is_error);  // the library's lines now go through its queue
  c.expect(c.read_until("ptsl_send: unknown command_id -1\n"), "the library said nothing");
  grpc_init();  // gRPC says nothing before it starts, as the library's first connect starts it
  std::size_t from = c.read().size();
  for (const Message& m : messages) {
    gpr_log("src/core/somewhere/file.cc", 42, GPR_LOG_SEVERITY_ERROR, "%s", m.text.c_str());
    c.expect(c.read_until(m.expected), m.what);
    const std::string line = c.read().substr(from);
    from = c.read().size();
    c.expect(line == m.expected && line.size() <= PIPE_BUF, std::string(m.what) + ": not the one line expected");
  }
  c.pass();
}

TEST(PtslGrpcLines, EachOfGrpcsLinesIsOneEscapedLineOfTheLibrarysFormCutToABound) { passes(grpc_lines_case); }

// gRPC's end on an internal fault (GPR_ASSERT: its error line, then abort()), in a program that
// loaded the library and has queued two lines of its own just before, standard error a pipe or a
// terminal that the test reads, the test's own or, the program then a user of its own, another
// user's (root's). The error line comes every time. On a terminal of another user the program has
// no write that cannot wait: the line is handed to the library's thread after the lines queued
// before it, and waited for, so those come every time too, in order. Elsewhere it is written
// directly, and may pass them.
struct Stderr {
  const char* what;
  bool terminal;
  bool of_another;
  bool in_order;  // the lines queued before come, then the error line, and nothing else
};

constexpr Stderr stderrs[] = {
    {"a pipe", false, false, false},
    {"a pipe of another user", false, true, false},
    {"a terminal", true, false, false},
    {"a terminal of another user", true, true, true},
};

// Whether `line` is the assertion's line, whole.
bool assertion_line(std::string_view line) {
  return line.starts_with("grpc: E grpc_lines_test.cpp:") && line.ends_with(": assertion failed: false\n") &&
         std::count(line.begin(), line.end(), '\n') == 1;
}

// Whether one of the lines of `text` is the assertion's.
bool has_assertion_line(std::string_view text) {
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
    if (assertion_line(text.substr(0, end + 1))) return true;
  }
  return false;
}

TEST(PtslGrpcLines, GrpcsLineBeforeItsOwnAbortComesEveryTime) {
  constexpr std::string_view before = "ptsl_send: unknown command_id -1\nptsl_send: unknown command_id -2\n";
  for (const Stderr& where : stderrs) {
    SCOPED_TRACE(where.what);
    if (where.of_another && ::geteuid() != 0) {
      std::printf("skipped: %s needs root (a user id of its own)\n", where.what);
      continue;
    }
    int said = 0;
    std::string last;
    for (int run = 0; run < 20; ++run) {
      int read_end = -1;
      int write_end = -1;
      if (where.terminal) {
        const Terminal t = open_terminal();
        read_end = t.master;
        write_end = t.terminal;
      } else if (int fds[2]; ::pipe(fds) == 0) {
        read_end = fds[0];
        write_end = fds[1];
      }
      ASSERT_GE(read_end, 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::dup2(write_end, STDERR_FILENO);
        ::close(read_end);
        ::close(write_end);
        grpc_init();
        size_t len = 0;
        int32_t is_error = 0;
        (void)ptsl_send(-1, nullptr, 0, &len, &is_error);  // the library's thread runs
        if (where.of_another && !become_own_user()) std::_Exit(2);
        (void)ptsl_send(-2, nullptr, 0, &len, &is_error);
        GPR_ASSERT(false);
        std::_Exit(1);
      }
      ::close(write_end);
      // Until the process has ended and its end of the pipe or terminal is closed (0, or EIO).
      std::string text;
      char chunk[4096];
      for (ssize_t n; (n = ::read(read_end, chunk, sizeof chunk)) != 0 && (n > 0 || errno == EINTR);) {
        if (n > 0) text.append(chunk, std::size_t(n));
      }
      ::close(read_end);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "run " << run << ": " << text;
      const bool came = where.in_order
                            ? text.starts_with(before) && assertion_line(std::string_view(text).substr(before.size()))
                            : has_assertion_line(text);
      if (came) ++said;
      last = text;
    }
    EXPECT_EQ(said, 20) << "the last run's standard error:\n" << last;
  }
}

// A terminal of another user that takes nothing (full, nobody reads): an error line of gRPC's is
// waited for no longer than its bound, a second, and once a wait has run out the next line is not
// waited for while that one still waits. Once the terminal is read, both come, after the line
// queued before them.
[[noreturn]] void full_terminal_of_another_case() {
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  Case c;
  c.use_terminal();
  size_t len = 0;
  int32_t is_error = 0;
  (void)ptsl_send(-1, nullptr, 0, &len, &is_error);  // the library's thread runs
  c.expect(ptsl::testing::flush_lines(), "the first line not written");
  grpc_init();
  c.own_user(/*stderr_of_another=*/true);
  c.fill();
  const Clock::time_point began = Clock::now();
  gpr_log("src/core/somewhere/file.cc", 1, GPR_LOG_SEVERITY_ERROR, "first");
  const Clock::time_point first = Clock::now();
  gpr_log("src/core/somewhere/file.cc", 2, GPR_LOG_SEVERITY_ERROR, "second");
  const Clock::time_point second = Clock::now();
  c.expect(first - began < 3s, "the first line waited past its bound");
  c.expect(second - first < 500ms, "the second line waited, the first's wait having run out");
  c.expect(c.read_until("grpc: E file.cc:2: second\n"), "the lines did not come once the terminal was read");
  c.expect(c.read() == "ptsl_send: unknown command_id -1\ngrpc: E file.cc:1: first\ngrpc: E file.cc:2: second\n",
           "not the lines, in order");
  c.pass();
}

TEST(PtslGrpcLines, AFullTerminalOfAnotherUserHoldsGrpcsErrorLinesNoLongerThanTheirBound) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
  passes(full_terminal_of_another_case);
}

}  // namespace
}  // namespace zimbrel::test
