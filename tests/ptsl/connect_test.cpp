// A connect where gRPC runs, and where it cannot. With gRPC's threads running, a connect waits
// for gRPC to end it however many addresses gRPC tries: listeners that take the connection and
// never speak HTTP/2, behind every address of the loopback name, are each given up by gRPC after
// its connect deadline (shortened here), and the command ends as gRPC ends it, the next one
// connecting anew. Where gRPC's timers do not run (a thread quota at its start), the first command
// ends within seconds with the line that says so; where they run, with gRPC's own end. A verdict
// given before gRPC's timer fired is dropped once it fires. A service that never answers a call
// still holds it. Each case runs in a process of its own.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"
#include "fake_server.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"
#include "support/files.hpp"
#include "support/pipe_case.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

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

// A loopback listener that takes connections (the system does, into its queue) and never reads
// nor writes: gRPC waits there for the server's HTTP/2 settings, "connecting", until its own
// connect deadline. On a loopback address of either family, with a free port or the one given.
class SilentListener {
 public:
  static SilentListener v4(std::uint32_t address, std::uint16_t port = 0) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    addr.sin_port = htons(port);
    return SilentListener(reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  static SilentListener v6_loopback(std::uint16_t port) {
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    addr.sin6_port = htons(port);
    return SilentListener(reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }

  std::uint16_t port() const { return port_; }  // zero when it could not listen

  // The connections taken so far: accepted, and held open without a word.
  std::size_t connections() {
    for (int fd; (fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) held_.emplace_back(fd);
    return held_.size();
  }

 private:
  SilentListener(sockaddr* addr, socklen_t len) : fd_(::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_storage bound{};
    socklen_t bound_len = sizeof bound;
    if (::bind(fd_.get(), addr, len) != 0 || ::listen(fd_.get(), 16) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&bound), &bound_len) != 0)
      return;
    port_ = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);  // the same place in both families
  }

  zimbrel::base::UniqueFd fd_;
  std::uint16_t port_ = 0;
  std::vector<zimbrel::base::UniqueFd> held_;
};

// The loopback name in a hosts file of the test's own with an IPv4 line alone (as this machine's,
// and many a container's, has it), which gRPC's resolver, c-ares, reads in place of the system's
// when CARES_HOSTS names it: c-ares adds ::1, which the file lacks, and gRPC tries both, each for
// its connect deadline (shortened to a second). Both take the connection and never speak. The
// command ends with gRPC's "transport error", not with a verdict that gRPC is stuck, and the next
// one tries both anew.
TEST(PtslConnect, ASilentServiceBehindEveryAddressOfTheLoopbackNameEndsAsGrpcEndsIt) {
  SilentListener v4 = SilentListener::v4(INADDR_LOOPBACK);
  ASSERT_NE(v4.port(), 0);
  SilentListener v6 = SilentListener::v6_loopback(v4.port());
  if (v6.port() == 0) GTEST_SKIP() << "no ::1 on this machine";
  const TempHome folder;
  write_file(folder.path() + "/hosts", "127.0.0.1 localhost\n");
  ASSERT_EQ(::setenv("CARES_HOSTS", (folder.path() + "/hosts").c_str(), 1), 0);
  ptsl::testing::set_connect_deadline(std::chrono::seconds(1));
  ptsl::testing::set_target("dns:///localhost:" + std::to_string(v4.port()));

  for (int round = 0; round < 2; ++round) {
    const std::size_t before[] = {v4.connections(), v6.connections()};
    const Result r = send(38, "{}");
    EXPECT_TRUE(r.null) << round;
    EXPECT_EQ(r.err, "ptsl_send: transport error: transport error\n") << round;
    // gRPC tried both addresses, and did again for the second command: it connected anew.
    EXPECT_GT(v4.connections(), before[0]) << round;
    EXPECT_GT(v6.connections(), before[1]) << round;
    RecordProperty("round_" + std::to_string(round) + "_ms", std::to_string(r.took.count()));
  }
}

// The threads of this process by name.
std::multiset<std::string> thread_names() {
  std::multiset<std::string> names;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return names;
  while (const dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    std::string name = read_file(std::string("/proc/self/task/") + e->d_name + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.insert(name);
  }
  ::closedir(tasks);
  return names;
}

// gRPC's threads, by the names it gives them: its two executors start first, its timers last.
constexpr std::string_view executor = "default-executo";
constexpr std::string_view resolver = "resolver-execut";
constexpr std::string_view timer = "grpc_global_tim";

// The line of a connect that found gRPC's timers stopped: the timer's lead (5 ms, or more where
// the thread was held as it armed it) and the seconds waited.
const std::regex stalled_line(
    "ptsl_send: transport error: gRPC cannot run its threads in this process \\(its timer due in [0-9]+ ms had "
    "not fired after [0-9]+\\.[0-9] s\\); restart the daemon, with no limit on its threads, to reach Pro "
    "Tools\n");
const std::string stalled_suffix = " s); restart the daemon, with no limit on its threads, to reach Pro Tools\n";

std::size_t stalled_lines(const std::string& text) {
  return std::size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), stalled_line), {}));
}

// A process held to `spare` threads more than it has once the library's own line thread runs, from
// before gRPC starts: with none, or only enough for gRPC's executors, its timers never run, and
// the first command ends once the library has waited its grace for one, with its line, and so do
// the next ones, at once; with one for a timer too, the command ends as gRPC ends it (nothing
// listens where it connects). The same once the quota is lifted: gRPC does not start its threads
// again.
struct QuotaCase {
  long spare;
  bool stalled;
};
QuotaCase quota_case;
void PrintTo(const QuotaCase& c, std::ostream* os) { *os << c.spare << " spare threads"; }

[[noreturn]] void run_quota_case() {
  Case c;
  ptsl::testing::set_target("ipv4:127.0.0.1:1");  // nothing listens there
  size_t len = 0;
  int32_t is_error = 0;
  (void)ptsl_send(60, nullptr, 0, &len, &is_error);  // an unknown command: the library's line thread starts
  c.expect(c.read_until("ptsl_send: unknown command_id 60\n"), "no line thread");
  const rlimit limit = c.threads_at_most(long(thread_names().size()) + quota_case.spare);

  auto start = Clock::now();
  c.expect(ptsl_send(38, nullptr, 0, &len, &is_error) == nullptr, "the first command reached a service");
  const auto took = Clock::now() - start;
  const std::multiset<std::string> names = thread_names();
  const bool timers = names.contains(std::string(timer));
  const bool executors = names.contains(std::string(executor)) && names.contains(std::string(resolver));
  c.expect(quota_case.spare < 2 || executors, "gRPC's executors did not start");
  c.expect(quota_case.spare > 2 || !timers, "a timer of gRPC's started beyond the quota");
  if (quota_case.stalled) {
    c.expect(c.read_until(stalled_suffix), "no line");
    c.expect(stalled_lines(c.read()) == 1, "not the line");
    c.expect(took >= std::chrono::seconds(5), "it did not wait its grace");
    c.expect(took < std::chrono::seconds(8), "the first command took past its grace and a margin");
    (void)::setrlimit(RLIMIT_NPROC, &limit);
    start = Clock::now();
    for (int i = 0; i < 3; ++i) c.expect(ptsl_send(38, nullptr, 0, &len, &is_error) == nullptr, "reached");
    c.expect(Clock::now() - start < std::chrono::seconds(1), "the commands after the first waited");
    (void)ptsl::testing::flush_lines();
    c.expect(stalled_lines(c.read()) == 4, "not one line a command");
  } else {
    c.expect(timers, "no timer of gRPC's started");
    c.expect(c.read_until("ptsl_send: transport error: transport error\n"), "not gRPC's own end");
    c.expect(!c.read().contains(stalled_suffix), "a timer that runs taken for a stalled one");
  }
  c.pass();
}

class PtslQuota : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(PtslQuota, TheFirstCommandSaysWithinSecondsWhetherGrpcsTimersRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the process becomes a user of its own";
  quota_case = GetParam();
  passes(run_quota_case);
}

INSTANTIATE_TEST_SUITE_P(Threads, PtslQuota,
                         ::testing::Values(QuotaCase{0, true},  // no thread for gRPC at all
                                           QuotaCase{2, true},  // its executors, no timer
                                           QuotaCase{3, false}  // a timer too
                                           ),
                         [](const ::testing::TestParamInfo<QuotaCase>& info) {
                           return "Spare" + std::to_string(info.param.spare);
                         });

// A verdict given before gRPC's timer fired (the wait for it cut below its lead) is dropped once
// it fires: the next command reaches the service, and says nothing.
TEST(PtslConnect, AVerdictGivenBeforeTheTimerFiredGoesOnceItFires) {
  auto server = ptsl_fake::FakeServer::start();
  ASSERT_NE(server, nullptr);
  ptsl::testing::set_target(server->target());
  ptsl::testing::set_probe_wait(std::chrono::milliseconds(1));
  const Result first = send(38, "{}");
  EXPECT_TRUE(first.null);
  EXPECT_EQ(stalled_lines(first.err), 1u) << first.err;
  EXPECT_EQ(first.err.find("ptsl_send: transport error: gRPC cannot run its threads"), 0u) << first.err;
  EXPECT_EQ(server->request_count(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the timer was due 5 ms after it was armed
  const Result next = send(38, R"({"n":1})");
  EXPECT_EQ(next.text, R"({"n":1})") << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(server->request_count(), 2u);  // registration and the request
}

TEST(PtslConnect, AServiceThatNeverAnswersStillHoldsTheCall) {
  auto server = ptsl_fake::FakeServer::start();
  ASSERT_NE(server, nullptr);
  ptsl::testing::set_target(server->target());
  server->add({38, ptsl_fake::hang(R"({"late":1})")});

  std::atomic<bool> returned{false};
  Result held;
  std::thread caller([&] {
    held = send(38, "{}");
    returned = true;
  });
  ASSERT_TRUE(server->wait_for_held(1, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::seconds(6));  // past the grace on gRPC's timer
  EXPECT_FALSE(returned);
  server->release();
  caller.join();
  EXPECT_EQ(held.text, R"({"late":1})");
  EXPECT_EQ(held.err, "");
  ptsl::testing::drop_session();
}

}  // namespace
}  // namespace zimbrel::test
