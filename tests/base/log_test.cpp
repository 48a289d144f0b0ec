#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.hpp"

using namespace std::string_literals;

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
  // Lines built up before they are written escape the same way, whatever the text's type.
  const char* id = "a\x1b[2J";
  EXPECT_EQ(zimbrel::log::format("id={} n={:02}\n", id, 3), "id=a\\x1b[2J n=03\n");
}

TEST(Log, FailedLineNamesTheError) {
  std::string got = capture_stderr([] { zimbrel::log::failed("hotkey command failed: ", zimbrel::Error::SendFailed); });
  EXPECT_EQ(got, "hotkey command failed: error.SendFailed\n");
}

// Text arguments are shown escaped; the format string, numbers and the level word's colour are
// the log's own and stay as they are.
TEST(Log, TextFromOutsideIsEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Plain name, with ümlauts", "Plain name, with ümlauts"},
      // The text's own backslash is doubled: its backslash-x-1-b is not an escaped ESC.
      {"red\x1b[31m", "red\\x1b[31m"},
      {"red\\x1b[31m, C:\\", "red\\\\x1b[31m, C:\\\\"},
      {"two\nlines\r\tand a bell\x07, nul\0, del\x7f"s, "two\\nlines\\r\\tand a bell\\x07, nul\\x00, del\\x7f"},
      {"C1 \xc2\x9b"
       "2J, not C1 \xc2\xa0",
       "C1 \\u009b2J, not C1 \xc2\xa0"},
      {"stray \x9b and cut \xe2\x82", "stray \\x9b and cut \\xe2\\x82"},
  };
  setenv("CLICOLOR_FORCE", "1", 1);
  unsetenv("NO_COLOR");
  zimbrel::log::reset_colour();
  for (const auto& c : cases) {
    const std::string_view text = c.text;
    EXPECT_EQ(capture_stderr([&] { zimbrel::log::print("[{}] {} {}\n", text, 7, std::string(text)); }),
              "[" + c.shown + "] 7 " + c.shown + "\n")
        << c.shown;
    EXPECT_EQ(capture_stderr([&] { zimbrel::log::level(zimbrel::log::Level::warning, text); }),
              "\x1b[1;33mwarning:\x1b[0m " + c.shown + "\n")
        << c.shown;
  }
  unsetenv("CLICOLOR_FORCE");
  zimbrel::log::reset_colour();
  // Lines built up before they are written escape the same way, whatever the text's type.
  const char* id = "a\x1b[2J";
  EXPECT_EQ(zimbrel::log::format("id={} n={:02}\n", id, 3), "id=a\\x1b[2J n=03\n");
}
