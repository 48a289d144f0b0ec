/*
 * Checks join_path against a table: the parts meet at exactly one slash, whatever slashes their
 * ends carry, and empty parts add nothing.
 */
#include <gtest/gtest.h>

#include "base/path.hpp"

using zimbrel::base::join_path;

TEST(JoinPath, SingleSeparatorNoDoublingEmptySkipped) {
  struct Case {
    std::initializer_list<std::string_view> parts;
    std::string_view want;
  };
  // For example {"/home/u/", "/config.zon"} has a slash on both sides of the seam, yet the result
  // has only one.
  const Case cases[] = {
      {{"/home/u", "Library/Application Support/zimbrel"}, "/home/u/Library/Application Support/zimbrel"},
      {{"/home/u/", "Library"}, "/home/u/Library"},
      {{"/home/u/", "/config.zon"}, "/home/u/config.zon"},
      {{"/home/u", "/config.json"}, "/home/u/config.json"},
      {{"", "Library/Application Support/zimbrel"}, "Library/Application Support/zimbrel"},
      {{"a", "", "b"}, "a/b"},
      {{"/", "x"}, "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_path(c.parts), c.want);
}
