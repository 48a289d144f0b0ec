// Commands under load, as a user meets it: the real daemon on the simulated desktop, with Pro
// Tools' scripting service hung (a fake service on the production port that never answers).
// Pro Tools commands fired from the control socket and from keys pile up only to their share of
// the bound on commands running at once; those past it do not start and say so, and the rest
// of the daemon goes on working.
#include <gtest/gtest.h>

#include <string>

#include "fake_server.hpp"
#include "script.hpp"
#include "support/daemon.hpp"

namespace zimbrel::test {
namespace {

// The bound's share for commands that act on Pro Tools (main/command_limit.hpp).
constexpr int pro_tools_share = 48;

std::size_t count_of(const std::string& text, std::string_view line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
  return n;
}

TEST(DaemonUnderLoad, ProToolsCommandsOnAHungServiceStopAtTheirShareAndTheRestGoesOn) {
  auto service = ptsl_fake::FakeServer::start(31416);
  if (!service) GTEST_SKIP() << "port 31416 is taken on this machine";
  service->add(ptsl_fake::Rule(std::nullopt, ptsl_fake::hang(), true));  // nothing is ever answered

  Daemon d;
  const std::string bindings = R"([
    {"name":"Version Up","key":"f13","command":{"protools":{"version_up":{"tag":null}}}},
    {"name":"Say","command":{"macos":{"command":"applescript","app":"None","text":"still here"}}})";
  d.write_config("config.json", bindings + "]");
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  Desktop desk = d.desktop();

  // Three times the share, from the socket: every request is answered, the commands past the
  // share do not start, and each says so before its "OK". The threads are counted once the
  // first request has started the transport's own.
  constexpr int sent = 3 * pro_tools_share;
  ASSERT_EQ(d.request("RUN Version Up"), "OK\n");
  ASSERT_TRUE(service->wait_for_held(1, 10s));
  const long threads_before = thread_count(d.program->pid());
  for (int i = 1; i < sent; ++i) ASSERT_EQ(d.request("RUN Version Up"), "OK\n") << i;
  const std::string refused = "socket cmd failed: error.TooManyCommands\n";
  EXPECT_EQ(count_of(d.program->stderr_text(), refused), std::size_t(sent - pro_tools_share))
      << d.program->stderr_text();
  EXPECT_LE(thread_count(d.program->pid()), threads_before + pro_tools_share + 16);

  // The same command from its key: handled (swallowed), and the failure said.
  const std::uint64_t since = desk.last_seq();
  EXPECT_EQ(desk.request("key f13"), "OK down=swallow up=pass\n");
  EXPECT_TRUE(d.program->wait_stderr("Version Up\nhotkey command failed: error.TooManyCommands\n", 10s))
      << d.program->stderr_text();

  // Everything else still runs: another application's command, a reload, the UCS browser.
  EXPECT_EQ(d.request("RUN Say"), "OK\n");
  EXPECT_TRUE(desk.wait("applescript still here", 10s, since));
  d.write_config("config.json", bindings + R"(,{"name":"Added","command":{"config":"Reload"}}])");
  EXPECT_EQ(d.request(R"(EXEC {"config":"Reload"})"), "OK\n");
  EXPECT_TRUE(eventually([&] { return d.request("LIST") == "Version Up\nSay\nAdded\n"; }, 10s, 20ms));
  EXPECT_EQ(d.request(R"(EXEC {"ucs":{}})"), "OK\n");
  EXPECT_TRUE(desk.wait("ui.window.front Universal Category System", 10s, since));

  // And the user can quit.
  d.quit();
  service->release();
}

}  // namespace
}  // namespace zimbrel::test
