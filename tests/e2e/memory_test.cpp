// Memory given back, seen from outside: after a burst of requests the daemon is back near the
// size it had once it served, as the system counts it (VmRSS in /proc/<pid>/status).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "support/daemon.hpp"
#include "support/flood.hpp"
#include "support/sanitizer.hpp"

namespace zimbrel::test {
namespace {

double resident_mib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
  return -1;
}

// What the browser, made by the first show and kept, and the tables of the languages shown
// take stay (about 3 MiB); what the burst itself took goes.
constexpr double kept_mib = 8;

TEST(DaemonMemory, AfterABurstOfShowsTheDaemonIsBackNearItsIdleSize) {
  if (sanitizer_allocator) GTEST_SKIP() << "a sanitizer's allocator keeps what the daemon frees, resident";
  struct Burst {
    const char* label;
    int clients;
    int each;
    std::function<std::string(int)> line;
  };
  const Burst bursts[] = {
      {"600 shows back to back, English and French in turn", 1, 600,
       [](int i) {
         return i % 2 == 0 ? R"(EXEC {"ucs":{"language":"english"}})" : R"(EXEC {"ucs":{"language":"french"}})";
       }},
      {"1,000 shows at once", 100, 10, [](int) { return R"(EXEC {"ucs":{}})"; }},
  };
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.label);
    Daemon d;
    ASSERT_NO_FATAL_FAILURE(d.start_serving());
    const pid_t pid = d.program->pid();
    const double idle = resident_mib(pid);
    EXPECT_EQ(flood(d, burst.clients, burst.each, burst.line), burst.clients * burst.each);
    const bool back = eventually([&] { return resident_mib(pid) - idle < kept_mib; }, 10s, 50ms);
    EXPECT_TRUE(back) << resident_mib(pid) - idle << " MiB over " << idle << " MiB idle";
    d.quit();
  }
}

}  // namespace
}  // namespace zimbrel::test
