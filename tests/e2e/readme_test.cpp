// The README's "Try it" commands, run as written and in order by bash on a fresh HOME, with the
// daemon started as scripts/run starts it and the tools on the PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/daemon.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using namespace zimbrel::test;

namespace {

// The shell block that follows the README's note that it is tested.
std::string tried_commands() {
  const std::string readme = read_file(ZIMBREL_README);
  const std::size_t note = readme.find("tests/e2e/readme_test.cpp");
  if (note == std::string::npos) return {};
  const std::size_t open = readme.find("```sh\n", note);
  const std::size_t close = readme.find("```", open + 6);
  if (open == std::string::npos || close == std::string::npos) return {};
  return readme.substr(open + 6, close - open - 6);
}

TEST(Readme, TheTryItCommandsWorkAsWrittenOnAFreshHome) {
  const std::string commands = tried_commands();
  ASSERT_FALSE(commands.empty());
  Daemon d(Support::none);
  d.env.erase("ZIMBREL_SIM_SOCKET");  // as a user runs it: the desktop's socket in the support folder
  std::string path;
  for (const char* tool : {ZIMBREL_DESKTOP, ZIMBREL_CONFIG}) path += fs::path(tool).parent_path().string() + ":";
  d.env["PATH"] = path + d.env["PATH"];
  ASSERT_NO_FATAL_FAILURE(d.start());
  ASSERT_TRUE(wait_for_socket(d.socket(), 10s)) << d.program->stderr_text();

  const std::string script = d.home.write_file("try.sh", "set -e\n" + commands);
  const std::string out_file = d.home.path() + "/out";
  auto shell = Program::start("/bin/bash", d.env, {script}, out_file);
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ((*shell)->wait_exit(60s), 0) << (*shell)->stderr_text();
  const std::string out = read_file(out_file);
  for (const char* seen : {"Eject All Drives\n", "{\"kind\":\"union\"", "OK\nOK\n", "\"name\": \"Launch Sorvane\"",
                           "OK down=swallow", "volume.eject SFX Library", "app.launch "})
    EXPECT_NE(out.find(seen), std::string::npos) << seen << " in\n" << out;
  EXPECT_TRUE(fs::is_regular_file(d.home.support_dir() + "/config.json"));

  Desktop desktop(d.home.support_dir() + "/desktop.sock");
  (void)desktop.request("pick Quit", 2s);
  EXPECT_EQ(d.program->wait_exit(10s), 0);
}

}  // namespace
