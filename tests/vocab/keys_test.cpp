// Key codes and modifier folding.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "vocab/event_tap/keys.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace {

namespace keys = zimbrel::event_tap::keys;
namespace describe = zimbrel::describe;
using keys::Code;
using keys::Modifier;

TEST(VocabKeyCodes, MembersAreExactlyTheKnownCodes) {
  const auto& members = describe::Enum<Code>::members;
  ASSERT_EQ(members.size(), 101u);
  // Within 0-126 these codes are not keys; no code above 126 is.
  const std::set<unsigned> gaps = {52, 54, 55, 56, 58, 59, 60, 61,  62,  63,  66,  68,  70,
                                   72, 73, 74, 77, 93, 94, 95, 102, 104, 108, 110, 112, 114};
  // 127 slots from 0 to 126, minus the 26 gaps, leave 101 values. The set size checks that they
  // are distinct.
  std::set<unsigned> values;
  for (const auto& m : members) values.insert(static_cast<unsigned>(m.value));
  EXPECT_EQ(values.size(), 101u) << "values are distinct";
  // Every 16-bit value is probed, so is_member, the member table and code_from_value must agree on
  // all 65,536 inputs. ASSERT stops at the first mismatch rather than reporting thousands of
  // failures.
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const bool known = code <= 126 && !gaps.contains(code);
    ASSERT_EQ(keys::is_member(static_cast<std::uint16_t>(code)), known) << code;
    ASSERT_EQ(values.contains(code), known) << code;
    ASSERT_EQ(keys::code_from_value(static_cast<std::uint16_t>(code)).has_value(), known) << code;
  }
}

TEST(VocabKeyCodes, NamesAndValues) {
  struct Case {
    const char* name;
    std::uint16_t value;
  };
  // Values follow no name order: 5 is 23 while 6 is 22, and f17 is 64 while f1 is 122.
  const Case cases[] = {{"a", 0},
                        {"s", 1},
                        {"h", 4},
                        {"b", 11},
                        {"o", 31},
                        {"m", 46},
                        {"1", 18},
                        {"5", 23},
                        {"6", 22},
                        {"9", 25},
                        {"0", 29},
                        {"equal", 24},
                        {"right_bracket", 30},
                        {"grave", 50},
                        {"return_key", 36},
                        {"backspace", 51},
                        {"delete", 117},
                        {"escape", 53},
                        {"up", 126},
                        {"home", 115},
                        {"page_down", 121},
                        {"f1", 122},
                        {"f3", 99},
                        {"f13", 105},
                        {"f17", 64},
                        {"f20", 90},
                        {"keypad_0", 82},
                        {"keypad_8", 91},
                        {"keypad_enter", 76},
                        {"keypad_equals", 81},
                        {"caps_lock", 57},
                        {"section", 10}};
  // Each case round-trips name to code, code to name and value to code.
  for (const auto& c : cases) {
    const auto code = describe::from_name<Code>(c.name);
    ASSERT_TRUE(code) << c.name;
    EXPECT_EQ(static_cast<std::uint16_t>(*code), c.value) << c.name;
    EXPECT_EQ(keys::name(*code), c.name);
    EXPECT_EQ(describe::from_value<Code>(c.value), code);
  }
  // The identifiers _1 and delete_ differ from the described names "1" and "delete", so "delete_"
  // is not a valid name.
  EXPECT_EQ(static_cast<std::uint16_t>(Code::_1), 18);
  EXPECT_EQ(static_cast<std::uint16_t>(Code::delete_), 117);
  // Casting an unlisted value to Code is allowed, and name gives an empty view for it.
  EXPECT_EQ(keys::name(static_cast<Code>(52)), "");
  EXPECT_FALSE(describe::from_name<Code>("A"));
  // "return" misses because that key is named return_key.
  EXPECT_FALSE(describe::from_name<Code>("return"));
  EXPECT_FALSE(describe::from_name<Code>("delete_"));
  // Declaration order is keyboard order, not value order.
  const auto& members = describe::Enum<Code>::members;
  // Members are in keyboard order, so o is at position 17 while its value is 31.
  EXPECT_EQ(members[17].name, "o");
  EXPECT_EQ(members[26].name, "1");
  EXPECT_EQ(members[100].name, "section");
}

TEST(VocabModifiers, FoldToFourFlags) {
  using V = std::vector<Modifier>;
  struct Case {
    V list;
    keys::Flags flags;
    std::uint64_t mask;
  };
  // The flags are in the order cmd, option, control, shift, and each sets one mask bit. Aliases
  // fold to the same flag and duplicates are harmless. Hyper sets all four: 0x100000 + 0x80000 +
  // 0x40000 + 0x20000 = 0x1E0000, so adding shift changes nothing.
  const Case cases[] = {
      {{}, {}, 0},
      {{Modifier::cmd, Modifier::command}, {true, false, false, false}, 0x100000},
      {{Modifier::opt}, {false, true, false, false}, 0x80000},
      {{Modifier::option, Modifier::option}, {false, true, false, false}, 0x80000},
      {{Modifier::ctrl}, {false, false, true, false}, 0x40000},
      {{Modifier::control}, {false, false, true, false}, 0x40000},
      {{Modifier::shift}, {false, false, false, true}, 0x20000},
      {{Modifier::cmd, Modifier::shift}, {true, false, false, true}, 0x120000},
      {{Modifier::hyper}, {true, true, true, true}, 0x1E0000},
      {{Modifier::hypr}, {true, true, true, true}, 0x1E0000},
      {{Modifier::hyper, Modifier::shift}, {true, true, true, true}, 0x1E0000},
      {{Modifier::shift, Modifier::hypr}, {true, true, true, true}, 0x1E0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys::fold(c.list), c.flags);
    EXPECT_EQ(keys::event_flags(c.list), c.mask);
  }
  // A disengaged optional list folds to no flags, like an empty list.
  EXPECT_EQ(keys::fold(std::optional<V>{}), keys::Flags{});
  EXPECT_EQ(keys::fold(std::optional<V>{V{Modifier::ctrl}}), (keys::Flags{false, false, true, false}));
  const auto& names = describe::Enum<Modifier>::members;
  // The cases above between them use all nine modifier names.
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names.front().name, "cmd");
  EXPECT_EQ(names.back().name, "hypr");
  EXPECT_EQ(keys::name(Modifier::option), "option");
}

}  // namespace
