// The transport library's own line in the real daemon whose standard error is a full pipe that
// nobody reads: a command that Pro Tools answers with an error waits to say so ("ptsl: command
// error, reconnecting: ..."), but not with the session in hand, so the Pro Tools commands after
// it reach the scripting service (a fake service on the production port) meanwhile; and the line
// is written once standard error is read, blocking or non-blocking alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "fake_server.hpp"
#include "script.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"

namespace zimbrel::test {
namespace {

// A version up: its first request saves the session.
constexpr std::string_view version_up = R"(EXEC {"protools":{"version_up":{"tag":null}}})";
constexpr int save_session = 18;
constexpr std::string_view busy = R"({"code":"busy"})";

std::size_t saves(const ptsl_fake::FakeServer& service) {
  const auto requests = service.requests();
  return std::size_t(std::ranges::count_if(requests, [](const auto& r) { return r.fields.command == save_session; }));
}

// What the daemon wrote after the bytes that filled its standard error, at most 2,000 of them.
std::string after_fill(const std::string& text) {
  const std::size_t fill = text.find(std::string(4096, '.'));
  const std::size_t from = fill == std::string::npos ? 0 : text.find_first_not_of('.', fill);
  return from == std::string::npos ? "" : text.substr(from, 2000);
}

TEST(PtslReconnectLine, LaterCommandsReachTheServiceWhileTheLineWaitsOnStandardErrorAndItIsWrittenOnceRead) {
  auto service = ptsl_fake::FakeServer::start(31416);
  if (!service) GTEST_SKIP() << "port 31416 is taken on this machine";
  const std::string line = "ptsl: command error, reconnecting: " + std::string(busy) + "\n";
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "standard error non-blocking" : "standard error blocking");
    service->reset();
    service->add(ptsl_fake::Rule(save_session, ptsl_fake::error_reply(std::string(busy))));  // the first only
    Daemon d;
    d.nonblocking_stderr = nonblocking;
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    ASSERT_TRUE(d.program->fill_stderr());

    // The first command is answered with the error, and its line finds no room.
    ASSERT_EQ(d.request(version_up), "OK\n");
    ASSERT_TRUE(eventually([&] { return saves(*service) >= 1; }, 10s, 5ms));
    // Those after it reach the service all the same, while the first waits to say why it retries.
    constexpr std::size_t later = 30;
    for (std::size_t i = 0; i < later; ++i) ASSERT_EQ(d.request(version_up), "OK\n") << i;
    EXPECT_TRUE(eventually([&] { return saves(*service) >= 1 + later; }, 20s, 10ms))
        << "the service saw " << saves(*service) << " saves of " << 1 + later;

    // Read at last: the line, once, and the first command's retry after it.
    EXPECT_TRUE(d.program->wait_stderr(line, 20s)) << after_fill(d.program->stderr_text());
    EXPECT_TRUE(eventually([&] { return saves(*service) == 2 + later; }, 20s, 10ms)) << saves(*service);
    EXPECT_EQ(count_of(d.program->stderr_text(), line), 1u);
    d.quit();
  }
}

}  // namespace
}  // namespace zimbrel::test
