// The desktop's request table: what the help lists is what the dispatch takes.
#include <gtest/gtest.h>

#include <string>

#include "desktop_helpers.hpp"
#include "sim/requests.hpp"
#include "sim/ui_actions.hpp"

namespace zimbrel::sim::testing {
namespace {

// The exact reply the dispatch gives for a wrong argument count: "ERR usage: ", the verb, a space
// and the arguments only when there are any, then a newline.
std::string usage_of(const DesktopRequest& row) {
  std::string usage = "ERR usage: " + std::string(row.verb);
  if (!row.arguments.empty()) usage += " " + std::string(row.arguments);
  return usage + "\n";
}

TEST(SimRequests, TheHelpListsEveryVerbTheDispatchTakesWithItsUsage) {
  auto d = machine();
  const std::string help = desktop_help();
  for (const auto& row : desktop_requests()) {
    std::string usage = usage_of(row);
    // Dropping the 11 characters of "ERR usage: " and the final newline leaves "<verb>
    // <arguments>". The help must show it at the start of a line after two spaces, followed by a
    // space.
    std::string listed = "\n  " + usage.substr(11, usage.size() - 12);  // "  <verb> <arguments>"
    EXPECT_NE(help.find(listed + " "), std::string::npos) << row.verb;
    if (row.min_args > 0) {
      EXPECT_EQ(handle_desktop_request(*d, row.verb), usage);
    }
    if (row.max_args != any_count) {
      std::string too_many(row.verb);
      // Appends max_args + 1 words, one more than allowed: a max of 2 gives "verb x x x".
      for (std::size_t i = 0; i <= row.max_args; ++i) too_many += " x";
      EXPECT_EQ(handle_desktop_request(*d, too_many), usage);
    }
  }
  for (const auto& action : ui_actions()) {
    EXPECT_NE(help.find(std::string(action.verb)), std::string::npos) << action.verb;
    std::string line = "ui " + std::string(action.verb);
    EXPECT_EQ(handle_desktop_request(*d, line), action.on_menu ? "ERR no menu open\n" : "ERR no window\n") << line;
  }
  EXPECT_EQ(handle_desktop_request(*d, "frobnicate"), "ERR bad request\n");
  EXPECT_EQ(handle_desktop_request(*d, "  "), "ERR empty request\n");
}

}  // namespace
}  // namespace zimbrel::sim::testing
