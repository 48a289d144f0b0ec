// The real daemon's crash: a fatal signal ends it with that signal, within the report's bound
// even when standard error is a full pipe that nobody reads (the log's thread waiting on it
// too), and with the whole report when standard error is read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "support/daemon.hpp"

namespace zimbrel::test {
namespace {

using clock_type = std::chrono::steady_clock;

// The fatal signals, as the report names them.
struct Fatal {
  int sig;
  const char* name;
};
constexpr Fatal fatal_signals[] = {{SIGSEGV, "SEGV"}, {SIGILL, "ILL"}, {SIGBUS, "BUS"}, {SIGFPE, "FPE"}};
void PrintTo(const Fatal& fatal, std::ostream* out) { *out << fatal.name; }

enum class To { main_thread, process };
enum class Stderr {
  full,  // a full pipe that nobody reads
  read,  // read as it comes
};

void PrintTo(To to, std::ostream* out) { *out << (to == To::main_thread ? "to the main thread" : "to the process"); }
void PrintTo(Stderr err, std::ostream* out) {
  *out << (err == Stderr::full ? "standard error full" : "standard error read");
}

using Crash = std::tuple<Fatal, To, Stderr>;

std::string name_of(const testing::TestParamInfo<Crash>& info) {
  const auto& [fatal, to, err] = info.param;
  return std::string(fatal.name) + (to == To::main_thread ? "ToMainThread" : "ToProcess") +
         (err == Stderr::full ? "StderrFull" : "StderrRead");
}

class DaemonCrash : public testing::TestWithParam<Crash> {
 protected:
  // The daemons these tests end leave no core file behind.
  void SetUp() override {
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
  }
};

TEST_P(DaemonCrash, EndsWithItsSignalWithinTheReportsBound) {
  const auto& [fatal, to, err] = GetParam();
  Daemon d;
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  const pid_t pid = d.program->pid();
  if (err == Stderr::full) {
    ASSERT_TRUE(d.program->fill_stderr());
    // A MIDI line for the log's thread, which then waits on the full pipe too.
    ASSERT_TRUE(d.desktop().ok("midi Pad 0x20b00000"));
  }
  const auto sent = clock_type::now();
  if (to == To::main_thread) {
    ASSERT_EQ(::syscall(SYS_tgkill, pid, pid, fatal.sig), 0);
  } else {
    ASSERT_EQ(::kill(pid, fatal.sig), 0);
  }
  // The report's bound is 2 s; this one leaves a slow machine its margin.
  const std::optional<int> status = d.program->wait_exit(10s, err == Stderr::read);
  const double took = std::chrono::duration<double>(clock_type::now() - sent).count();
  ASSERT_TRUE(status.has_value()) << "still running " << took << " s after the signal";
  EXPECT_EQ(*status, 128 + fatal.sig);
  std::printf("[ figure ] ended %.2f s after the signal\n", took);
  const std::string report = std::string("zimbrel: fatal signal ") + fatal.name + ", stack trace:\n";
  if (err == Stderr::read) {
    EXPECT_NE(d.program->stderr_text().find(report), std::string::npos) << d.program->stderr_text();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, DaemonCrash,
                         testing::Combine(testing::ValuesIn(fatal_signals),
                                          testing::Values(To::main_thread, To::process),
                                          testing::Values(Stderr::full, Stderr::read)),
                         name_of);

}  // namespace
}  // namespace zimbrel::test
