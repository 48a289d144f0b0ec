// gRPC's own lines in a program that loaded the library: each comes through the library's queue
// as one line of the library's form, its message escaped and cut to a bound; an error line is
// written before gRPC's call returns, so gRPC's own end on a fault (its line, then abort) is said.
#include <grpc/grpc.h>
#include <grpc/support/log.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ptsl.h"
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
// loaded the library, standard error a pipe that the test reads: the line comes every time.
TEST(PtslGrpcLines, GrpcsLineBeforeItsOwnAbortComesEveryTime) {
  int said = 0;
  std::string last;
  for (int run = 0; run < 20; ++run) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(fds[1], STDERR_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      grpc_init();
      GPR_ASSERT(false);
      std::_Exit(1);
    }
    ::close(fds[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0 && (n > 0 || errno == EINTR);) {
      if (n > 0) text.append(chunk, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "run " << run << ": " << text;
    if (text.starts_with("grpc: E grpc_lines_test.cpp:") && text.ends_with(": assertion failed: false\n")) ++said;
    last = text;
  }
  EXPECT_EQ(said, 20) << "the last run's standard error:\n" << last;
}

}  // namespace
}  // namespace zimbrel::test
