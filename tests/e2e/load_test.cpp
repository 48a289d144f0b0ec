// Commands under load, as a user meets it: the real daemon on the simulated desktop, with Pro
// Tools' scripting service hung (a fake service on the production port that never answers).
// Pro Tools commands fired from the control socket and from keys pile up only to their share of
// the bound on commands running at once; those past it do not start and say so (a flood of them
// a line a second for each source, with how many each line stands for), and the rest of the
// daemon goes on working.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fake_server.hpp"
#include "script.hpp"
#include "support/daemon.hpp"
#include "support/repeated_lines.hpp"

namespace zimbrel::test {
namespace {

// The bound's share for commands that act on Pro Tools (main/command_limit.hpp).
constexpr int pro_tools_share = 48;

// What standard error says of the refusals of one source.
Told refusals(const std::string& err, std::string_view prefix) {
  return told(err, std::string(prefix) + "error.TooManyCommands");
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

  // A flood from the socket, by name and as JSON: every request is answered, the commands past
  // the share do not start, and each source says so in a few lines that count them all. The
  // threads are counted once the first request has started the transport's own.
  constexpr int sent = 20 * pro_tools_share;
  ASSERT_EQ(d.request("RUN Version Up"), "OK\n");
  ASSERT_TRUE(service->wait_for_held(1, 10s));
  const long threads_before = thread_count(d.program->pid());
  const auto flood_began = std::chrono::steady_clock::now();
  int by_name = 1;
  for (int i = 1; i < sent; ++i) {
    const bool run = i % 2 == 0;
    by_name += run ? 1 : 0;
    ASSERT_EQ(d.request(run ? "RUN Version Up" : R"(EXEC {"protools":{"version_up":{"tag":null}}})"), "OK\n") << i;
  }
  const double flood_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_began).count();
  // The first share of them runs (and hangs), half of them by name.
  const std::size_t refused_by_name = by_name - pro_tools_share / 2;
  const std::size_t refused_as_json = (sent - by_name) - pro_tools_share / 2;
  // The last count is said within a second of the flood's end.
  ASSERT_TRUE(eventually(
      [&] {
        const std::string err = d.program->stderr_text();
        return refusals(err, "socket cmd failed: ").failures >= refused_by_name &&
               refusals(err, "socket exec failed: ").failures >= refused_as_json;
      },
      10s, 20ms))
      << d.program->stderr_text();
  const std::string err = d.program->stderr_text();
  for (auto [prefix, refused] :
       {std::pair{"socket cmd failed: ", refused_by_name}, std::pair{"socket exec failed: ", refused_as_json}}) {
    SCOPED_TRACE(prefix);
    const Told t = refusals(err, prefix);
    EXPECT_FALSE(t.malformed) << err;
    EXPECT_EQ(t.failures, refused);
    // The first line at once, then at most one a second, and one for what the flood's end left.
    EXPECT_LE(t.lines, std::size_t(flood_seconds) + 3) << err;
    EXPECT_NE(err.find(std::string(prefix) + "error.TooManyCommands\n"), std::string::npos) << err;
  }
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
