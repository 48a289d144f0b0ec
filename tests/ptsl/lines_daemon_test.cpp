// The transport library's own lines in the real daemon whose standard error is a full pipe that
// nobody reads, blocking and non-blocking: a Pro Tools command that says something ("ptsl: command
// error, reconnecting: ...", "ptsl_send: transport error: ...") goes on and ends at once, so its
// retry reaches the scripting service (a fake service on the production port), no command is
// refused for want of a command place, and the command threads are gone again; once standard
// error is read, every line is there or counted. gRPC's own lines, at its debug level, hold up no
// command either.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "fake_server.hpp"
#include "script.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/left_out.hpp"
#include "support/repeated_lines.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

// A version up: its first request saves the session.
constexpr std::string_view version_up = R"(EXEC {"protools":{"version_up":{"tag":null}}})";
constexpr int save_session = 18;
constexpr std::string_view busy = R"({"code":"busy"})";
constexpr std::size_t commands = 60;  // more than the 48 Pro Tools commands that may run at once

std::size_t saves(const ptsl_fake::FakeServer& service) {
  const auto requests = service.requests();
  return std::size_t(std::ranges::count_if(requests, [](const auto& r) { return r.fields.command == save_session; }));
}

// The lines that begin with `begins`, and those the library counted as left out.
std::size_t said_or_counted(const std::string& text, std::string_view begins) {
  std::size_t n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    l.erase(0, l.find_first_not_of('.'));  // the first line after the bytes that filled the pipe
    n += l.starts_with(begins) ? 1 : left_out_count(l, ptsl_count).value_or(0);
  }
  return n;
}

// The lines of `text` that hold `part`.
std::string lines_with(const std::string& text, std::string_view part) {
  std::string found;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.find(part) != std::string::npos) found += l + "\n";
  }
  return found;
}

// The daemon once one Pro Tools command has run while standard error was read, so that the
// library is loaded and its threads run, and then with standard error filled.
struct Warm {
  long idle = -1;                  // the threads it has then
  std::chrono::milliseconds took;  // what the first command took, from its request to its failure
};
Warm start_and_fill(Daemon& d, bool nonblocking, const std::function<bool()>& first_done) {
  Warm warm;
  d.nonblocking_stderr = nonblocking;
  d.start_serving();
  if (testing::Test::HasFatalFailure()) return warm;
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(d.request(version_up), "OK\n");
  EXPECT_TRUE(eventually(
      [&] { return first_done() && d.program->stderr_text().find("socket exec failed") != std::string::npos; }, 10s,
      1ms))
      << d.program->stderr_text();
  warm.took = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  warm.idle = settled_thread_count(d.program->pid());
  EXPECT_TRUE(d.program->fill_stderr());
  return warm;
}

// The pool's threads that ran the commands end once idle for ten seconds; those of commands still
// waiting on standard error never do.
void expect_threads_back(const Daemon& d, long idle) {
  EXPECT_TRUE(eventually([&] { return thread_count(d.program->pid()) <= idle + 1; }, 15s, 20ms))
      << thread_count(d.program->pid()) << " threads, " << idle << " before";
}

// 60 commands that the service answers with an error at each of their two tries. Each is sent
// once the one before has reached the service: so no two wait together for the one session, and
// a command that waits for anything else holds its place among the 48.
TEST(PtslLinesDaemon, EveryReplyAnErrorNoCommandWaitsForItsLineAndEachIsSaidOrCounted) {
  auto service = ptsl_fake::FakeServer::start(31416);
  if (!service) GTEST_SKIP() << "port 31416 is taken on this machine";
  const std::string line = "ptsl: command error, reconnecting: " + std::string(busy);
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "standard error non-blocking" : "standard error blocking");
    service->reset();
    service->add(ptsl_fake::Rule(save_session, ptsl_fake::error_reply(std::string(busy)), /*always=*/true));
    Daemon d;
    const Warm warm = start_and_fill(d, nonblocking, [&] { return saves(*service) == 2; });
    ASSERT_FALSE(HasFatalFailure());

    for (std::size_t i = 0; i < commands; ++i) {
      ASSERT_EQ(d.request(version_up), "OK\n") << i;
      ASSERT_TRUE(eventually([&] { return saves(*service) >= 3 + 2 * i; }, 10s, 1ms))
          << "the service saw " << saves(*service) << " saves, not the " << 2 + 2 * i
          << " of the commands before and the first of command " << i;
    }
    // Each line waits, each retry does not.
    EXPECT_TRUE(eventually([&] { return saves(*service) == 2 + 2 * commands; }, 20s, 10ms))
        << "the service saw " << saves(*service) - 2 << " saves of " << 2 * commands;
    expect_threads_back(d, warm.idle);

    // Read at last: a line for each command, or its count; no command refused.
    EXPECT_TRUE(eventually([&] { return said_or_counted(d.program->stderr_text(), line) == 1 + commands; }, 20s, 20ms))
        << said_or_counted(d.program->stderr_text(), line) << " of " << 1 + commands;
    EXPECT_TRUE(eventually(  // the count of the failures after the first is said a second later
        [&] {
          return told(d.program->stderr_text(), "socket exec failed: error.PtCommandFailed").failures == 1 + commands;
        },
        5s, 20ms));
    EXPECT_EQ(count_of(d.program->stderr_text(), "TooManyCommands"), 0u);
    d.quit();
  }
}

// Nothing on the service's port for 60 commands, each sent after the time the first one took
// (which loaded the library as well), so that they do not wait for one another; then the
// service comes, and the next commands reach it.
TEST(PtslLinesDaemon, ProToolsDownForManyCommandsThenUpTheNextCommandsReachIt) {
  // The port is free (or the test cannot run): the service is started there later.
  if (!ptsl_fake::FakeServer::start(31416)) GTEST_SKIP() << "port 31416 is taken on this machine";
  const std::string line = "ptsl_send: transport error: ";
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "standard error non-blocking" : "standard error blocking");
    Daemon d;
    const Warm warm = start_and_fill(d, nonblocking, [] { return true; });
    ASSERT_FALSE(HasFatalFailure());

    for (std::size_t i = 0; i < commands; ++i) {
      ASSERT_EQ(d.request(version_up), "OK\n") << i;
      std::this_thread::sleep_for(std::max(warm.took, 10ms));
    }
    expect_threads_back(d, warm.idle);

    auto service = ptsl_fake::FakeServer::start(31416);
    ASSERT_TRUE(service) << "port 31416 taken meanwhile";
    for (int i = 0; i < 5; ++i) ASSERT_EQ(d.request(version_up), "OK\n") << i;
    EXPECT_TRUE(eventually([&] { return saves(*service) >= 5; }, 20s, 10ms))
        << "the service saw " << saves(*service) << " saves of 5";

    EXPECT_TRUE(eventually([&] { return said_or_counted(d.program->stderr_text(), line) == 1 + commands; }, 20s, 20ms))
        << said_or_counted(d.program->stderr_text(), line) << " of " << 1 + commands;
    EXPECT_EQ(count_of(d.program->stderr_text(), "TooManyCommands"), 0u);
    d.quit();
  }
}

// gRPC's own lines, asked for with GRPC_VERBOSITY=debug, wait in the library's queue too: with
// standard error full and nothing on the service's port, 60 version-ups 50 ms apart each end at
// once, none is refused for want of a command place, and no thread is left behind. Each of gRPC's
// lines is one line of the library's form.
TEST(PtslLinesDaemon, GrpcsOwnLinesHoldUpNoCommand) {
  if (!ptsl_fake::FakeServer::start(31416)) GTEST_SKIP() << "port 31416 is taken on this machine";
  Daemon d;
  d.env["GRPC_VERBOSITY"] = "debug";
  const Warm warm = start_and_fill(d, /*nonblocking=*/false, [] { return true; });
  ASSERT_FALSE(HasFatalFailure());

  for (std::size_t i = 0; i < commands; ++i) {
    ASSERT_EQ(d.request(version_up), "OK\n") << i;
    std::this_thread::sleep_for(50ms);
  }
  expect_threads_back(d, warm.idle);
  EXPECT_TRUE(eventually(
      [&] { return told(d.program->stderr_text(), "socket exec failed: error.SendFailed").failures == 1 + commands; },
      20s, 20ms))
      << lines_with(d.program->stderr_text(), "socket exec failed");
  EXPECT_EQ(count_of(d.program->stderr_text(), "TooManyCommands"), 0u);

  std::size_t grpc_lines = 0;
  std::istringstream in(d.program->stderr_text());
  for (std::string l; std::getline(in, l);) {
    l.erase(0, l.find_first_not_of('.'));  // the first line after the bytes that filled the pipe
    const std::size_t at = l.find("grpc: ");
    if (at == std::string::npos) continue;
    EXPECT_EQ(at, 0u) << "inside another line: " << l;
    EXPECT_TRUE(l.size() > 9 && std::string_view("DIE").find(l[6]) != std::string_view::npos && l[7] == ' ' &&
                l.find(".cc:", 8) != std::string::npos)
        << l;
    ++grpc_lines;
  }
  EXPECT_GT(grpc_lines, 0u) << "gRPC said nothing at its debug level";
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
