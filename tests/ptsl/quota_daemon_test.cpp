// The real daemon held to a thread quota at its first Pro Tools command, as a user of its own:
// gRPC cannot start its own threads, so no timer of its fires and no connect would ever end. The
// command ends within seconds with its line, once the library has waited its grace for a timer of
// gRPC's; the quota lifted meanwhile, the commands that waited behind it and those sent after it
// end at once with the line that says what to do (gRPC does not start its threads again in that
// process), none is refused for want of a command place, and their threads end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "fake_server.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/repeated_lines.hpp"
#include "support/support.hpp"
#include "support/thread_quota.hpp"

namespace zimbrel::test {
namespace {

constexpr std::string_view version_up = R"(EXEC {"protools":{"version_up":{"tag":null}}})";
// A command that ends at once and leaves its pool thread parked.
constexpr std::string_view keypress = R"(EXEC {"macos":{"command":"keypress","key":"a","modifiers":["cmd"]}})";
const std::string failed = "socket exec failed: error.SendFailed";
// The line of a connect that found gRPC's timers stopped, with the seconds it says it waited.
const std::regex stalled_line(
    "ptsl_send: transport error: gRPC cannot run its threads in this process \\(its timer due in [0-9]+ ms had "
    "not fired after ([0-9]+\\.[0-9]) s\\); restart the daemon, with no limit on its threads, to reach Pro "
    "Tools\n");
constexpr auto grace = 5s;  // the library's wait for gRPC's timer past its due time

TEST(PtslQuotaDaemon, GrpcWithoutItsThreadsEveryProToolsCommandEndsWithItsLine) {
  if (auto why = OwnUser::cannot()) GTEST_SKIP() << *why;
  // The port is free (or the test cannot run): the service is started there later.
  if (!ptsl_fake::FakeServer::start(31416)) GTEST_SKIP() << "port 31416 is taken on this machine";
  const OwnUser user;
  Daemon d;
  // gRPC does not free what it made for each thread it could not start (its event engine's pool's,
  // its timer thread's), which LeakSanitizer reports as the daemon ends: the transport's own
  // blocks, the channel given up among them, are looked for in the library's tests instead.
  d.env["LSAN_OPTIONS"] += ":detect_leaks=0";
  ASSERT_NO_FATAL_FAILURE(user.start(d));
  ASSERT_TRUE(d.desktop().ready(10s)) << d.program->stderr_text();
  ASSERT_TRUE(wait_for_socket(d.socket(), 10s)) << d.program->stderr_text();
  ASSERT_TRUE(d.menu_built()) << d.program->stderr_text();
  const pid_t pid = d.program->pid();

  // One pool thread parked (for its ten idle seconds), on which the first Pro Tools command runs:
  // it has a thread, and gRPC none.
  ASSERT_EQ(user.request(d, keypress), "OK\n");
  const long threads = settled_thread_count(pid);
  ASSERT_TRUE(user.limit_threads(d, threads));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(user.request(d, version_up), "OK\n");
  // The library loaded, and gRPC started with the runtime, under the quota; then it is lifted,
  // while the first command still waits for gRPC's timer.
  ASSERT_TRUE(
      eventually([&] { return proc_text("/proc/" + std::to_string(pid) + "/maps").contains("libgrpc"); }, 10s, 10ms));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(thread_count(pid), threads) << "the quota did not hold";
  ASSERT_TRUE(user.limit_threads(d, std::nullopt));

  // The service is up by now: commands that wait behind the first one, each on a thread of its own.
  auto service = ptsl_fake::FakeServer::start(31416);
  ASSERT_TRUE(service) << "port 31416 taken meanwhile";
  constexpr std::size_t behind = 10;
  for (std::size_t i = 0; i < behind; ++i) ASSERT_EQ(user.request(d, version_up), "OK\n") << i;

  // The first one ends with its line once the library has waited its grace for gRPC's timer, and
  // those behind it at once after it.
  std::string err;
  std::smatch line;
  EXPECT_TRUE(eventually([&] { return std::regex_search(err = d.program->stderr_text(), line, stalled_line); },
                         grace + 15s, 10ms))
      << err;
  const auto took = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  ASSERT_FALSE(line.empty()) << err;
  const std::string stalled = line.str();
  const std::string waited_s = line[1].str();  // `line` points into `err`, which changes below
  const std::chrono::duration<double> waited(std::stod(waited_s));
  EXPECT_GE(waited, grace) << stalled;
  EXPECT_LT(waited, grace + 2s) << stalled;
  // The line rounds the seconds to a tenth.
  EXPECT_GE(took, waited - 50ms) << "the first command ended before its wait: " << err;
  EXPECT_LE(took, grace + 5s);
  EXPECT_TRUE(eventually([&] { return told(d.program->stderr_text(), failed).failures == 1 + behind; }, 10s, 10ms))
      << d.program->stderr_text();

  // More than the 48 Pro Tools commands that may run at once, sent together: each ends at once
  // with its line (or reaches the service), none is refused, and their threads end.
  constexpr std::size_t after = 60;
  const auto then = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < after; ++i) ASSERT_EQ(user.request(d, version_up), "OK\n") << i;
  EXPECT_TRUE(eventually(
      [&] {
        err = d.program->stderr_text();
        return count_of(err, stalled) + service->request_count() >= 1 + behind + after &&
               told(err, failed).failures + service->request_count() >= 1 + behind + after;
      },
      10s, 10ms))
      << count_of(err, stalled) << " lines, " << service->request_count() << " requests to the service:\n"
      << err;
  const auto ended = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then);
  EXPECT_LT(ended, 10s) << "the commands after the first waited";
  EXPECT_EQ(count_of(err, "TooManyCommands"), 0u) << err;
  // The pool's threads end once idle for ten seconds; the library's line thread, started once the
  // quota was lifted, stays.
  EXPECT_TRUE(eventually([&] { return thread_count(pid) <= threads + 1; }, 15s, 20ms))
      << thread_count(pid) << " threads, " << threads << " before";
  d.quit();
  RecordProperty("waited_s", waited_s);
  RecordProperty("first_command_ms", std::to_string(took.count()));
  RecordProperty("later_commands_ms", std::to_string(ended.count()));
}

}  // namespace
}  // namespace zimbrel::test
