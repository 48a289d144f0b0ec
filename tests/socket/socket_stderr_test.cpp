// The control socket of the real daemon while its standard error is a pipe that nobody reads (a
// pager left paused): the commands' lines wait in the log's queue, what overflows it is left out
// and counted, and the server thread answers on. Its own warnings wait as counts, and everything
// is said once the pipe is read again.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/log_writer.hpp"
#include "base/unix_socket.hpp"
#include "config/schema.hpp"
#include "support/daemon.hpp"
#include "support/files.hpp"
#include "support/left_out.hpp"
#include "support/repeated_lines.hpp"

namespace zimbrel::test {
namespace {

using clock_type = std::chrono::steady_clock;

// A command whose only effect is one line on standard error.
constexpr std::string_view print_app = R"({"macos":{"command":"print_current_app"}})";
constexpr std::string_view printed = "Active app: com.avid.ProTools\n";
// The descriptors the daemon may hold, so that a few clients can use them up.
constexpr int descriptors = 32;

// The reply to one request line, waited for no longer than a client would.
std::string asked(const Daemon& d, std::string_view line) {
  auto reply = send_line(d.socket(), line, 2s);
  return reply ? *reply : "no reply: " + reply.error();
}

std::size_t open_descriptors(pid_t pid) {
  std::error_code ec;
  const std::filesystem::directory_iterator fds("/proc/" + std::to_string(pid) + "/fd", ec);
  return ec ? 0 : std::size_t(std::distance(fds, std::filesystem::directory_iterator()));
}

TEST(SocketWithStderrBlocked, EveryRequestIsAnsweredAndWhatWaitedIsSaidWithItsCountOnceItIsRead) {
  Daemon d;
  d.launcher = {"/usr/bin/prlimit", "--nofile=" + std::to_string(descriptors) + ":" + std::to_string(descriptors)};
  d.write_config("config.json", R"([{"name":"App","command":)" + std::string(print_app) + "}]");
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  const auto began = clock_type::now();
  // From here on nothing reads the daemon's standard error until the end: it fills, then the
  // log's queue does, and the lines past its bound are left out.
  const long capacity = d.program->stderr_capacity();
  ASSERT_GT(capacity, 0);
  const int flood = int((std::size_t(capacity) + log::queue_bytes) / printed.size()) + 500;
  const std::string exec = "EXEC " + std::string(print_app);
  for (int i = 0; i < flood; ++i) ASSERT_EQ(asked(d, exec), "OK\n") << i;
  // Every kind of request is still answered.
  EXPECT_EQ(asked(d, "LIST"), "App\n");
  EXPECT_EQ(asked(d, "SCHEMA"), std::string(config::schema()) + "\n");
  EXPECT_EQ(asked(d, "RUN App"), "OK\n");
  EXPECT_EQ(asked(d, exec), "OK\n");

  // Clients use up the daemon's descriptors, so that accepting fails and warns; once they are
  // gone, it serves again.
  std::vector<int> silent;
  for (int i = 0; i < descriptors + 8; ++i) {
    silent.push_back(base::unix_socket::connect(d.socket()).value_or(-1));
    ASSERT_GE(silent.back(), 0) << i;
  }
  EXPECT_TRUE(eventually([&] { return open_descriptors(d.program->pid()) >= descriptors; }, 5s, 10ms));
  std::this_thread::sleep_for(100ms);  // the accept that fails comes right after the last that worked
  for (int fd : silent) ::close(fd);
  EXPECT_EQ(asked(d, "LIST"), "App\n");

  // Read again: every command either wrote its line or had it left out and counted (or, should
  // the bound on commands running at once have been reached, was refused and counted), the
  // refusals of each source in a line at once and one with the count of the rest, and the
  // warning once.
  const std::size_t commands = std::size_t(flood) + 2;
  std::string err;
  const auto said = [&] {
    return count_of(err, printed) + left_out(err).left_out +
           told(err, "socket exec failed: error.TooManyCommands").failures +
           told(err, "socket cmd failed: error.TooManyCommands").failures;
  };
  ASSERT_TRUE(eventually(
      [&] {
        err = d.program->stderr_text();
        return said() >= commands;
      },
      20s, 20ms))
      << err.substr(err.size() - std::min<std::size_t>(err.size(), 4096));
  const double seconds = std::chrono::duration<double>(clock_type::now() - began).count();
  EXPECT_EQ(said(), commands);
  EXPECT_GT(left_out(err).left_out, 0u);
  for (const std::string_view line :
       {"socket exec failed: error.TooManyCommands", "socket cmd failed: error.TooManyCommands"}) {
    const Told t = told(err, std::string(line));
    EXPECT_FALSE(t.malformed) << line;
    EXPECT_TRUE(t.lines == 0 || t.first_plain) << line;
    EXPECT_LE(t.lines, std::size_t(seconds) + 3) << line;
  }
  EXPECT_EQ(count_of(err, "warning: socket accept failed: error.ProcessFdQuotaExceeded\n"), 1u);
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos);
  d.quit();
}

}  // namespace
}  // namespace zimbrel::test
