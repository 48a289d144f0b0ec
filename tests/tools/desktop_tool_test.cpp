// zimbrel-desktop with no simulated desktop to answer it: it says which socket it looked for
// and that no desktop is running there, with status 2, whichever way the path was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/unix_socket.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::test {
namespace {

TEST(DesktopTool, WithNoDesktopRunningSaysWhereItLookedAndThatNoneRunsThere) {
  TempHome home;
  const std::string named = home.path() + "/named.sock";
  const std::string given = home.path() + "/given.sock";
  // A socket that a process which ended left behind: there, but nothing listens on it.
  const std::string left = home.path() + "/left.sock";
  auto bound = base::unix_socket::bind(left);
  ASSERT_TRUE(bound);
  ::close(*bound);

  const std::string prefix = "zimbrel-desktop: no simulated desktop is running at ";
  struct Case {
    std::string label;
    std::string variable;  // $ZIMBREL_SIM_SOCKET; none when empty
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"the default path",
       "",
       {"menu"},
       prefix + home.desktop_socket() +
           " (the default socket, beside the daemon's under $HOME; --socket or $ZIMBREL_SIM_SOCKET name another): "
           "there is no socket there\n"},
      {"the variable's path",
       named,
       {"menu"},
       prefix + named + " (the socket $ZIMBREL_SIM_SOCKET names): there is no socket there\n"},
      {"the option's path, over the variable's",
       named,
       {"--socket", given, "menu"},
       prefix + given + " (the socket --socket names): there is no socket there\n"},
      {"a socket left behind",
       "",
       {"--socket", left, "menu"},
       prefix + left + " (the socket --socket names): its socket is there, but nothing serves it\n"},
  };
  for (const Case& c : cases) {
    Env env = base_env(home.path());
    if (!c.variable.empty()) env["ZIMBREL_SIM_SOCKET"] = c.variable;
    const std::string out_file = home.path() + "/out";
    auto program = Program::start(ZIMBREL_DESKTOP, env, c.args, out_file);
    ASSERT_TRUE(program) << program.error();
    EXPECT_EQ((*program)->wait_exit(10s), 2) << c.label;
    EXPECT_EQ((*program)->stderr_text(), c.err) << c.label;
    EXPECT_EQ(read_file(out_file), "") << c.label;
  }
}

}  // namespace
}  // namespace zimbrel::test
