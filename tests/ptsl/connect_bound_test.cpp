// The bound on a connect. On a working transport it is never reached: listeners that take the
// connection and never speak HTTP/2, behind each address of the target, are each given up by gRPC
// after its connect deadline (shortened here to a second, the bound following it), and the command
// ends as gRPC ends it, the next one connecting anew. Moved below gRPC's own 20 s, the bound stands
// for a gRPC whose threads do not run: the connect is given up with its line, the connects after it
// fail at once with the same line until the channel given up changes its state, and the next one
// then reaches the service. The channel given up is kept, its state watch pending, until the
// process ends (the AddressSanitizer build looks for leaks then). A service that never answers a
// call still holds it past the bound. Each case runs in a process of its own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"
#include "fake_server.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Result {
  bool null = true;
  std::string text;
  std::string err;  // what it printed on standard error
  std::chrono::milliseconds took{};
};

Result send(int32_t command, std::string_view body) {
  Result r;
  size_t len = 0;
  int32_t is_error = 0;
  testing::internal::CaptureStderr();
  const auto start = Clock::now();
  uint8_t* out = ptsl_send(command, reinterpret_cast<const uint8_t*>(body.data()), body.size(), &len, &is_error);
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_TRUE(ptsl::testing::flush_lines());
  r.err = testing::internal::GetCapturedStderr();
  if (out != nullptr) {
    r.null = false;
    r.text.assign(reinterpret_cast<const char*>(out), len);
    ptsl_free(out, len);
  }
  return r;
}

// A loopback port whose listener takes connections (the system does, into its queue) and never
// reads nor writes: gRPC waits there for the server's HTTP/2 settings, "connecting", until its own
// connect deadline (20 s). On 127.0.0.1 with a free port, or on another loopback address with a
// port given.
class SilentListener {
 public:
  explicit SilentListener(std::uint32_t address = INADDR_LOOPBACK, std::uint16_t port = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_.get(), 16) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    target_ = "ipv4:127.0.0.1:" + std::to_string(port_);
  }
  const std::string& target() const { return target_; }  // empty when it could not listen
  std::uint16_t port() const { return port_; }

  // The connections taken so far: accepted, and held open without a word.
  std::size_t connections() {
    for (int fd; (fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) held_.emplace_back(fd);
    return held_.size();
  }

 private:
  zimbrel::base::UniqueFd fd_;
  std::string target_;
  std::uint16_t port_ = 0;
  std::vector<zimbrel::base::UniqueFd> held_;
};

TEST(PtslConnectBound, ASilentServiceBehindTwoAddressesEndsAsGrpcEndsItAndTheNextCommandConnectsAnew) {
  SilentListener first;
  ASSERT_FALSE(first.target().empty());
  SilentListener second(INADDR_LOOPBACK + 1, first.port());  // 127.0.0.2, the same port
  ASSERT_FALSE(second.target().empty());
  ptsl::testing::set_connect_deadline(1s);  // gRPC's 20 s on each address, shortened
  ptsl::testing::set_target("ipv4:127.0.0.1:" + std::to_string(first.port()) +
                            ",127.0.0.2:" + std::to_string(first.port()));

  for (int round = 0; round < 2; ++round) {
    const std::size_t before[] = {first.connections(), second.connections()};
    const Result r = send(38, "{}");
    EXPECT_TRUE(r.null) << round;
    EXPECT_EQ(r.err, "ptsl_send: transport error: transport error\n") << round;
    // gRPC tried each address, and again for the second command: it connected anew.
    EXPECT_GT(first.connections(), before[0]) << round;
    EXPECT_GT(second.connections(), before[1]) << round;
  }
}

constexpr auto bound = 2s;
const std::string given_up =
    "ptsl_send: transport error: gRPC cannot run its threads in this process (a connect stayed \"connecting\" for 2 "
    "s); "
    "restart the daemon to reach Pro Tools\n";

TEST(PtslConnectBound, AConnectStillConnectingAtTheBoundIsGivenUpAndTheNextFailAtOnceUntilItsChannelMoves) {
  const SilentListener silent;
  ASSERT_FALSE(silent.target().empty());
  auto server = ptsl_fake::FakeServer::start();
  ASSERT_NE(server, nullptr);
  ptsl::testing::set_connect_bound(bound);

  ptsl::testing::set_target(silent.target());
  const auto given_up_at = Clock::now();
  const Result first = send(38, "{}");
  EXPECT_TRUE(first.null);
  EXPECT_EQ(first.err, given_up);
  EXPECT_GE(first.took, bound);
  EXPECT_LT(first.took, bound + 3s);

  // The service is there now, and the connects still fail at once, with the same line: the
  // channel given up is still "connecting".
  ptsl::testing::set_target(server->target());
  for (int i = 0; i < 3; ++i) {
    const Result next = send(38, "{}");
    EXPECT_TRUE(next.null) << i;
    EXPECT_EQ(next.err, given_up) << i;
    EXPECT_LT(next.took, bound / 2) << i;
  }
  EXPECT_EQ(server->request_count(), 0u);

  // gRPC gives that connect up itself after 20 s: its watch's event comes, and is taken for what it
  // is, and the next connect reaches the service.
  Result reached;
  while (Clock::now() - given_up_at < 40s) {
    reached = send(38, R"({"n":1})");
    if (!reached.null) break;
    EXPECT_EQ(reached.err, given_up);
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(reached.text, R"({"n":1})") << reached.err;
  EXPECT_EQ(reached.err, "");
  EXPECT_GE(Clock::now() - given_up_at, 19s) << "not the channel given up that moved";
  EXPECT_EQ(send(38, R"({"n":2})").text, R"({"n":2})");  // the session stays
  EXPECT_EQ(server->request_count(), 3u);                // registration and the two requests

  // One more given up, and left so as the process ends: its channel is still held, not leaked.
  ptsl::testing::set_target(silent.target());
  EXPECT_EQ(send(38, "{}").err, given_up);
}

TEST(PtslConnectBound, AServiceThatNeverAnswersStillHoldsTheCallPastTheBound) {
  auto server = ptsl_fake::FakeServer::start();
  ASSERT_NE(server, nullptr);
  ptsl::testing::set_connect_bound(1s);
  ptsl::testing::set_target(server->target());
  server->add({38, ptsl_fake::hang(R"({"late":1})")});

  std::atomic<bool> returned{false};
  Result held;
  std::thread caller([&] {
    held = send(38, "{}");
    returned = true;
  });
  ASSERT_TRUE(server->wait_for_held(1, 10s));
  std::this_thread::sleep_for(3s);  // three times the bound
  EXPECT_FALSE(returned);
  server->release();
  caller.join();
  EXPECT_EQ(held.text, R"({"late":1})");
  EXPECT_EQ(held.err, "");
  ptsl::testing::drop_session();
}

}  // namespace
