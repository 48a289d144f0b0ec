// The windows' column order: case-insensitive, digit runs by value.
#include <gtest/gtest.h>

#include <string>

#include "windows/standard_order.hpp"

namespace zimbrel::windows {
namespace {

TEST(StandardOrder, NumbersByValueAndCaseIgnored) {
  auto before = [](std::string_view a, std::string_view b) { return standard_sort_key(a) < standard_sort_key(b); };
  EXPECT_TRUE(before("f2", "f10"));
  EXPECT_TRUE(before("apple", "Banana"));
  EXPECT_TRUE(before("Apple", "banana"));
  EXPECT_FALSE(before("WOOD", "wood"));
  EXPECT_FALSE(before("wood", "WOOD"));
  EXPECT_TRUE(before("", "a"));
}

}  // namespace
}  // namespace zimbrel::windows
