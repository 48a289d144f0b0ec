#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.hpp"

namespace {

// Captures what the logger writes to standard error while `body` runs.
template <class F>
std::string capture_stderr(F body) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  dup2(fds[1], STDERR_FILENO);
  close(fds[1]);
  body();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  return out;
}

}  // namespace

TEST(Log, ColourFollowsNoColorAndClicolorForce) {
  struct Case {
    const char* no_color;
    const char* force;
    std::string want;
  };
  const Case cases[] = {
      {nullptr, nullptr, "error: NoHomeDir\n"},  // a pipe is not a terminal
      {nullptr, "1", "\x1b[1;31merror:\x1b[0m NoHomeDir\n"},
      {"1", "1", "error: NoHomeDir\n"},
      {"", "1", "\x1b[1;31merror:\x1b[0m NoHomeDir\n"},  // empty NO_COLOR does not count
      {nullptr, "", "error: NoHomeDir\n"},
  };
  for (const auto& c : cases) {
    c.no_color ? setenv("NO_COLOR", c.no_color, 1) : unsetenv("NO_COLOR");
    c.force ? setenv("CLICOLOR_FORCE", c.force, 1) : unsetenv("CLICOLOR_FORCE");
    std::string got = capture_stderr([] {
      zimbrel::log::reset_colour();
      zimbrel::log::error(zimbrel::Error::NoHomeDir);
    });
    EXPECT_EQ(got, c.want);
  }
  unsetenv("NO_COLOR");
  unsetenv("CLICOLOR_FORCE");
  zimbrel::log::reset_colour();
}

TEST(Log, FailedLineNamesTheError) {
  std::string got = capture_stderr([] { zimbrel::log::failed("hotkey command failed: ", zimbrel::Error::SendFailed); });
  EXPECT_EQ(got, "hotkey command failed: error.SendFailed\n");
}
