// The fake server's fixture replies: a script rule "file PATH" answers with the file.
#include <gtest/gtest.h>

#include <string>

#include "script.hpp"
#include "support/files.hpp"

namespace {

// The rule "always 69 file PATH" must parse into a status-3 answer for command 69 that carries the
// fixture's text.
TEST(FakeServerScript, FileAnswersWithTheFixture) {
  const std::string path = std::string(PTSL_FIXTURES) + "/memory_locations.json";
  std::string error;
  auto rule = ptsl_fake::parse_rule("always 69 file " + path, error);
  ASSERT_TRUE(rule.has_value()) << error;
  EXPECT_EQ(rule->command, 69);
  EXPECT_TRUE(rule->always);
  EXPECT_EQ(rule->answer.kind, ptsl_fake::Answer::Kind::status);
  EXPECT_EQ(rule->answer.status, 3);
  std::string text = zimbrel::test::read_file(path);
  // The answer holds the file without its final newline, so the fixture must end in one, which is
  // dropped here before comparing.
  ASSERT_EQ(text.back(), '\n');
  text.pop_back();
  EXPECT_EQ(rule->answer.text, text);

  // A path that cannot be read refuses the rule and leaves the reason in error.
  EXPECT_FALSE(ptsl_fake::parse_rule("69 file " + path + ".missing", error).has_value());
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  EXPECT_FALSE(ptsl_fake::parse_rule("69 file", error).has_value());
  EXPECT_EQ(error, "file: expected a path");
}

}  // namespace
