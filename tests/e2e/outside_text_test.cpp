// Text that users and other programs put into the daemon's log lines (binding names, element
// identifiers) reaches its standard error escaped: it can neither steer the terminal nor add
// a line of its own, and its own backslashes are doubled, so that it cannot pass for an escape.
// Ordinary text is written as it is.
#include <gtest/gtest.h>

#include <string>

#include "support/daemon.hpp"

using namespace zimbrel::test;

namespace {

TEST(OutsideText, ControlCharactersInLogLinesAreEscaped) {
  Daemon d;
  d.write_config("config.json", R"([
    {"name": "Plain name", "key": "p", "modifiers": ["cmd"], "command": {"config": "Reload"}},
    {"name": "Red\u001b[31m\nforged line\u0007", "key": "r", "modifiers": ["cmd"], "command": {"config": "Reload"}},
    {"name": "Red\\x1b[31m\\nforged line\\x07", "key": "l", "modifiers": ["cmd"], "command": {"config": "Reload"}}
  ])");
  ASSERT_NO_FATAL_FAILURE(d.start_serving());
  Desktop desktop = d.desktop();
  struct Case {
    std::string what;
    std::string line;  // written on standard error, whole
  };
  const Case cases[] = {
      {"key p cmd", "Plain name\n"},
      {"key r cmd", "Red\\x1b[31m\\nforged line\\x07\n"},
      // A name that spells the escapes out itself is shown apart from the one above.
      {"key l cmd", "Red\\\\x1b[31m\\\\nforged line\\\\x07\n"},
      {R"(EXEC {"protools":{"menu":{"find":{"id":"\u001b[31mX\u009b2J\r"}}}})",
       "ax_find_by_id: '\\x1b[31mX\\u009b2J\\r' not found\n"},
  };
  for (const auto& c : cases) {
    if (c.what.starts_with("EXEC")) {
      EXPECT_EQ(d.request(c.what), "OK\n");
    } else {
      EXPECT_EQ(desktop.request(c.what), "OK down=swallow up=pass\n") << c.what;
    }
    EXPECT_TRUE(d.program->wait_stderr(c.line, 5s)) << c.what << "\n" << d.program->stderr_text();
  }
  const std::string err = d.program->stderr_text();
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find("\nforged line"), std::string::npos) << err;
  d.quit();
}

}  // namespace
