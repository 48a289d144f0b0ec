// The library's own lines while standard error takes nothing, each case in a process of its own
// whose standard error is a pipe that the case reads itself: no call waits for its line, what
// overflows the library's queue is counted in one line, and with no thread to be had the caller
// writes only what standard error takes at once; and what waits when the process ends. The lines
// are those of command numbers the library does not know, which it says without a service.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ptsl.h"
#include "ptsl_testing.hpp"
#include "support/files.hpp"
#include "support/left_out.hpp"
#include "support/pipe_case.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

// Sends command number -1 - n, which the library refuses with a line of its own; whether it came
// back as a refusal does.
bool refused(int n) {
  size_t len = 99;
  int32_t is_error = 0;
  const uint8_t* out = ptsl_send(-1 - n, nullptr, 0, &len, &is_error);
  return out == nullptr && len == 0 && is_error == 1;
}

std::string line(int n) { return "ptsl_send: unknown command_id " + std::to_string(-1 - n) + "\n"; }

// Standard error full from the first line: every call returns at once; once the pipe is read,
// the lines that fitted the queue come in order, then the count of the rest, then what came after.
[[noreturn]] void overflow_case() {
  Case c;
  c.fill();
  constexpr int sent = 4000;  // some 150 KB of lines: far past what the queue keeps
  for (int n = 0; n < sent; ++n) c.expect(refused(n), "not refused");
  c.expect(c.read_until(" left out: standard error did not take them\n"), "no count");
  c.expect(refused(sent), "not refused");
  c.expect(c.read_until(line(sent)), "no line after the count");
  const std::string_view text = c.read();
  std::size_t at = 0;
  int kept = 0;
  while (kept < sent && text.substr(at).starts_with(line(kept))) at += line(kept++).size();
  c.expect(kept > 100 && kept < sent, "not a run of lines kept, in order, from the first");
  // The rest counted: in one line, or in two when the thread began to run only once lines were
  // being left out, and said the count so far before the rest were.
  const std::string_view rest = text.substr(at);
  std::size_t counted = 0;
  std::size_t from = 0;
  for (std::size_t end; (end = rest.find('\n', from)) != std::string_view::npos && end + 1 < rest.size();
       from = end + 1) {
    const std::optional<std::size_t> n = left_out_count(rest.substr(from, end - from), ptsl_count);
    c.expect(n.has_value(), "not a count after the lines kept: " + std::string(rest.substr(from, end - from)));
    counted += *n;
  }
  c.expect(counted == std::size_t(sent - kept) && rest.substr(from) == line(sent),
           "not the count of the rest, then the line after it: after " + std::to_string(kept) + " lines kept came:\n" +
               std::string(rest.substr(0, 500)));
  c.pass();
}

TEST(PtslLines, NoCallWaitsForStandardErrorAndWhatOverflowsTheQueueIsCounted) { passes(overflow_case); }

// No thread to be had for the library's lines: each call writes what standard error takes at
// once and returns; what is left waits, and is written in order once a thread can start.
[[noreturn]] void no_thread_case() {
  Case c;
  const rlimit limit = c.no_threads();
  c.expect(refused(0), "not refused");
  c.expect(c.read() == line(0), "not written by the caller");
  c.fill();
  for (int n = 1; n <= 3; ++n) c.expect(refused(n), "not refused");  // each returns at once, the pipe full
  c.expect(c.read() == line(0), "written past a full pipe");
  c.expect(::setrlimit(RLIMIT_NPROC, &limit) == 0, "the quota not lifted");
  c.expect(refused(4), "not refused");
  c.expect(c.read_until(line(4)), "not written once a thread could start");
  c.expect(c.read() == line(0) + line(1) + line(2) + line(3) + line(4), "not what waited, in order");
  c.pass();
}

TEST(PtslLines, WithNoThreadToBeHadACallWritesOnlyWhatStandardErrorTakesAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case takes a user id of its own";
  passes(no_thread_case);
}

// A program that ends right after a request the library refused (ptsl-send) still says why: what
// waits in the library's queue is written as the process ends.
TEST(PtslLines, AProgramThatEndsRightAfterARefusalStillSaysWhy) {
  for (int i = 0; i < 20; ++i) {
    TempHome home;
    const std::string out = home.path() + "/out";
    auto run = Program::start(PTSL_SEND, base_env(home.path()), {"60"}, out);  // a number it does not know
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ((*run)->wait_exit(10s), 1);
    EXPECT_EQ((*run)->stderr_text(), "ptsl_send: unknown command_id 60\n") << "run " << i;
    EXPECT_EQ(read_file(out), "no reply\n");
  }
}

}  // namespace
}  // namespace zimbrel::test
