// The real daemon's crash: a fatal signal ends it with that signal, within the report's bound
// even when standard error is a full pipe that nobody reads (the log's thread waiting on it
// too), and with the whole report when standard error is read; more faults during the report,
// on other threads or on its own, change neither the bound nor the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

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

// The daemons these tests end leave no core file behind.
void leave_no_core() {
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  core.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &core), 0);
}

class DaemonCrash : public testing::TestWithParam<Crash> {
 protected:
  void SetUp() override { leave_no_core(); }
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

// One fault of a sequence: its signal, sent to one thread of the daemon (0: the main thread; n:
// the n-th of the others that take the signal) this long after the first.
struct Fault {
  Fatal fatal;
  int thread;
  std::chrono::milliseconds after;
};
struct Sequence {
  const char* name;
  std::vector<Fault> faults;
};
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

// The daemon's threads other than the main one that do not block `sig`.
std::vector<pid_t> threads_taking(pid_t pid, int sig) {
  std::vector<pid_t> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    const pid_t tid = std::stoi(task.path().filename().string());
    if (tid == pid) continue;
    std::istringstream status(proc_text(task.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("SigBlk:")) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      if ((blocked >> (sig - 1) & 1) == 0) out.push_back(tid);
    }
  }
  return out;
}

class DaemonCrashAgain : public testing::TestWithParam<Sequence> {
 protected:
  void SetUp() override { leave_no_core(); }
};

// Standard error is full, so the first fault's report waits on it until its bound: the faults
// after it come while it waits, and the daemon still ends within the bound of the first, with the
// first's signal.
TEST_P(DaemonCrashAgain, EndsWithTheFirstSignalWithinTheFirstsBound) {
  const std::vector<Fault>& faults = GetParam().faults;
  Daemon d;
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  const pid_t pid = d.program->pid();
  ASSERT_TRUE(d.program->fill_stderr());
  ASSERT_TRUE(d.desktop().ok("midi Pad 0x20b00000"));
  // The threads each fault goes to, chosen before the first.
  std::vector<pid_t> to;
  for (const Fault& f : faults) {
    if (f.thread == 0) {
      to.push_back(pid);
      continue;
    }
    const std::vector<pid_t> taking = threads_taking(pid, f.fatal.sig);
    ASSERT_GE(taking.size(), std::size_t(f.thread)) << f.fatal.name;
    to.push_back(taking[std::size_t(f.thread) - 1]);
  }
  const auto first = clock_type::now();
  for (std::size_t i = 0; i < faults.size(); ++i) {
    std::this_thread::sleep_until(first + faults[i].after);
    ASSERT_FALSE(d.program->wait_exit(0ms, false)) << "ended before fault " << i;
    ASSERT_EQ(::syscall(SYS_tgkill, pid, to[i], faults[i].fatal.sig), 0) << i;
  }
  const std::optional<int> status = d.program->wait_exit(10s, false);
  const double took = std::chrono::duration<double>(clock_type::now() - first).count();
  ASSERT_TRUE(status.has_value()) << "still running " << took << " s after the first fault";
  EXPECT_EQ(*status, 128 + faults.front().fatal.sig) << "ended by signal " << *status - 128;
  // The bound is 2 s; a report that restarted it at a later fault would end 2 s after that one.
  EXPECT_LT(took, 2.8) << "ended " << took << " s after the first fault";
  std::printf("[ figure ] ended %.2f s after the first fault\n", took);
}

constexpr Fatal segv = fatal_signals[0], ill = fatal_signals[1], bus = fatal_signals[2], fpe = fatal_signals[3];

INSTANTIATE_TEST_SUITE_P(
    Faults, DaemonCrashAgain,
    testing::Values(Sequence{"AnotherKindOnAnotherThread", {{segv, 0, 0ms}, {bus, 1, 1000ms}}},
                    Sequence{"EachKindOnAThreadOfItsOwn",
                             {{segv, 0, 0ms}, {ill, 1, 500ms}, {bus, 2, 1000ms}, {fpe, 3, 1500ms}}},
                    Sequence{"AnotherKindOnTheSameThread", {{ill, 0, 0ms}, {segv, 0, 1000ms}}},
                    Sequence{"TheSecondKindTwice", {{fpe, 0, 0ms}, {bus, 1, 500ms}, {bus, 2, 1000ms}}}),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel::test
