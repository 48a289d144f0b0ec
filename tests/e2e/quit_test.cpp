// Quit from the status menu while commands run: the process exits under command threads still at
// work, which must find nothing they use destroyed. The real daemon on the simulated desktop, with
// a fake scripting service on the production port that fails every command but registration, so
// that each Pro Tools command opens sessions anew: a flood of hot-key switches, exports and Pro
// Tools commands from the control socket goes on while Quit is picked. Under the sanitizers a
// report shows on the daemon's standard error (cut short at times by the exit it races, which may
// then still end with status 0).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_server.hpp"
#include "script.hpp"
#include "support/daemon.hpp"

namespace zimbrel::test {
namespace {

// The commands of the flood, each sent over and over by clients of its own. Hot-key switches by
// the most: the switch's listeners, made before `main`, would be among the last things the exit
// destroys, so it takes many switches for one to come after them.
struct Flood {
  std::string_view request;
  int clients;
};
constexpr Flood flood[] = {
    {R"(EXEC {"config":"ToggleHotkeys"})", 24},
    {R"(EXEC {"config":"ExportJson"})", 1},
    {R"(EXEC {"config":"Export"})", 1},
    {R"(EXEC {"protools":{"version_up":{"tag":null}}})", 2},
};

// Registration's command number: the one the fake service answers as usual.
constexpr std::int32_t register_connection = 70;

// ThreadSanitizer reports a use that the exit's destruction races, whichever comes first: each
// round shows it. AddressSanitizer sees only a use after the free, in the exit's last moments,
// which a round meets now and then: several rounds.
#if defined(__SANITIZE_THREAD__)
constexpr int rounds = 3;
#else
constexpr int rounds = 16;
#endif

// Whether a sanitizer said anything: its reports, and undefined behaviour's lines.
bool sanitizer_said(const std::string& err) {
  return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

TEST(QuitWithCommandsInFlight, EndsWithStatusZeroAndNothingFreedUnderThem) {
  auto service = ptsl_fake::FakeServer::start(31416);
  if (!service) GTEST_SKIP() << "port 31416 is taken on this machine";
  service->add(ptsl_fake::Rule(register_connection, ptsl_fake::reply(3, R"({"session_id":"s"})"), true));
  service->add(ptsl_fake::Rule(std::nullopt, ptsl_fake::grpc_error(14, "unavailable"), true));

  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    Daemon d;
    ASSERT_NO_FATAL_FAILURE(d.start_serving());

    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> clients;
    for (const Flood& f : flood) {
      for (int c = 0; c < f.clients; ++c) {
        clients.emplace_back([&, request = f.request] {
          while (!stop.load())
            if (d.request(request) == "OK\n") ++started;
        });
      }
    }
    // Every kind is under way, Pro Tools commands among them (one has failed, and the next
    // connects again), and goes on while Quit is picked.
    const bool under_way = eventually(
        [&] {
          return started.load() >= 100 &&
                 d.program->stderr_text().find("ptsl_send: transport error") != std::string::npos;
        },
        20s, 10ms);
    (void)d.desktop().request("pick Quit", 2s);
    const std::optional<int> status = d.program->wait_exit(30s);
    stop = true;
    for (std::thread& c : clients) c.join();

    const std::string err = d.program->stderr_text();
    ASSERT_TRUE(under_way) << started.load() << " commands started\n" << err;
    ASSERT_EQ(status, 0) << err;
    ASSERT_FALSE(sanitizer_said(err)) << err;
  }
}

}  // namespace
}  // namespace zimbrel::test
