// The transport library as the daemon reaches it (ptsl_lazy), from many command threads at
// once: after a failed load, sixteen threads ask together, each until its request is
// answered. The library is loaded once (no other try fails), and every thread gets its own
// reply from the scripting service (ptsl-fake-server on the production port).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "c_send.hpp"
#include "ptsl.h"
#include "support/files.hpp"
#include "support/stderr_capture.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

TEST(PtslLazyLoadConcurrency, ThreadsAskingTogetherAfterAFailedLoadLoadItOnceAndAllGetTheirReplies) {
  TempHome dir;
  const std::string log = dir.path() + "/fake.log";
  const auto server = fake_on_production_port(dir, log);
  if (!server) GTEST_SKIP() << "port 31416 is taken on this machine";

  StderrCapture err;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const std::string failed = c_send(38, "{}");
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_EQ(failed, "no reply");
  ASSERT_TRUE(err.wait_for("ptsl: cannot load libptsl.so: ")) << err.text();

  constexpr int threads = 16;
  std::vector<std::string> got(threads);
  std::atomic<int> ready{0};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([t, &got, &ready] {
      const std::string body = R"({"thread":)" + std::to_string(t) + "}";
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      eventually([&] { return (got[t] = c_send(38, body)) == "ok " + body; }, 10s, 5ms);
    });
  }
  for (auto& thread : running) thread.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(got[t], R"(ok {"thread":)" + std::to_string(t) + "}") << t;
  const std::string said = err.text();
  EXPECT_EQ(said.find("ptsl: cannot load"), said.rfind("ptsl: cannot load")) << said;  // the first try only
}

}  // namespace
}  // namespace zimbrel::test
