// Reading a struct-literal value by type: one rule per kind of type.
#include "config/literal/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/literal/read_hotkeys.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/hotkey.hpp"

namespace zimbrel::config::literal {
namespace {

// Value-initializes a T, lets read_document fill it and turns a failed status into an unexpected
// error. Each test therefore starts from T's defaults, which is what makes the checks for omitted
// fields and defaults meaningful.
template <class T>
Result<T> rd(const std::string& text, Options options = {}) {
  T out{};
  if (auto st = read_document(text, options, out); !st) return std::unexpected(st.error());
  return out;
}

// Every accepted spelling must land exactly on 60. For example, 0o74 is 7*8+4, and 0x1.ep5 is
// 1.875*32. A character literal counts as its code point. Anything that is not an exact integer in
// 0..255 fails: a fraction, infinity, NaN, a string, an enum literal, a bool, a record or list, a
// code point above 0xFF, or a number too large to hold.
TEST(Reader, OptionalByte) {
  using T = std::optional<std::uint8_t>;
  EXPECT_EQ(rd<T>("null").value(), std::nullopt);
  for (const char* text : {"60", "60.0", "6e1", "'<'", "0x3C", "0b111100", "0o74", "0x1.ep5"}) {
    auto v = rd<T>(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, std::optional<std::uint8_t>(60)) << text;
  }
  for (const char* text : {"256", "-1", "60.5", "inf", "-inf", "nan", "\"60\"", ".sixty", "true", "'\\u{100}'", ".{}",
                           ".{ 60 }", "1e300", "99999999999999999999999999999999999999999"})
    EXPECT_FALSE(rd<T>(text)) << text;
  // Negative zero is an exact integer, so a plain byte takes it as 0. A non-optional byte refuses
  // null.
  EXPECT_EQ(rd<std::uint8_t>("-0.0").value(), 0);
  EXPECT_FALSE(rd<std::uint8_t>("null"));
}

// Both ends of each range are inclusive. A negative hex literal or a float with an exponent may
// reach INT32_MIN exactly, as in -2.147483648e9. One step past either end fails, and so does any
// fraction, even within range.
TEST(Reader, IntegerRanges) {
  EXPECT_EQ(rd<std::int32_t>("-2147483648").value(), INT32_MIN);
  EXPECT_EQ(rd<std::int32_t>("2147483647").value(), INT32_MAX);
  EXPECT_EQ(rd<std::int32_t>("-0x80000000").value(), INT32_MIN);
  EXPECT_EQ(rd<std::int32_t>("-2.147483648e9").value(), INT32_MIN);
  EXPECT_EQ(rd<std::int32_t>("2000.0").value(), 2000);
  EXPECT_EQ(rd<std::int32_t>("-1").value(), -1);
  EXPECT_FALSE(rd<std::int32_t>("-2147483649"));
  EXPECT_FALSE(rd<std::int32_t>("2147483648"));
  EXPECT_FALSE(rd<std::int32_t>("2147483647.5"));
  EXPECT_EQ(rd<std::uint32_t>("4294967295").value(), UINT32_MAX);
  EXPECT_FALSE(rd<std::uint32_t>("4294967296"));
  EXPECT_FALSE(rd<std::uint32_t>("-1"));
  // A character literal reads as its code point, so the largest one fits an unsigned 32-bit field.
  EXPECT_EQ(rd<std::uint32_t>("'\\u{10FFFF}'").value(), 0x10FFFFu);
}

// Unlike integers, floats never fail on range: 1e39 is above the float maximum (about 3.4e38) and
// becomes an infinity of the same sign. 16777217 is 2^24+1, which rounds to the nearest float,
// 16777216. 0x1.8p3 is 1.5*8 = 12.
TEST(Reader, Float) {
  EXPECT_EQ(rd<float>("1").value(), 1.0f);
  EXPECT_EQ(rd<float>("1.5").value(), 1.5f);
  EXPECT_EQ(rd<float>("-inf").value(), -INFINITY);
  EXPECT_TRUE(std::isnan(rd<float>("nan").value()));
  EXPECT_EQ(rd<float>("1e39").value(), INFINITY);
  EXPECT_EQ(rd<float>("-1e39").value(), -INFINITY);
  EXPECT_EQ(rd<float>("0x1.8p3").value(), 12.0f);
  EXPECT_EQ(rd<float>("'A'").value(), 65.0f);
  EXPECT_EQ(rd<float>("16777217").value(), 16777216.0f);
  EXPECT_TRUE(std::signbit(rd<float>("-0.0").value()));
  // The bare words inf and nan are numbers, but the enum literal .inf is not.
  for (const char* text : {"true", "\"1.5\"", "null", ".inf", ".{}"}) EXPECT_FALSE(rd<float>(text)) << text;
}

// Member names must match exactly, with the same case and no prefix or extension. A quoted
// identifier such as .@"0" names a member whose plain spelling cannot start with a digit.
TEST(Reader, Enumeration) {
  using config::Command;
  EXPECT_EQ(rd<Command>(".Reload").value(), Command::Reload);
  EXPECT_EQ(rd<event_tap::keys::Code>(".@\"0\"").value(), event_tap::keys::Code::_0);
  for (const char* text : {".reload", "\"Reload\"", "3", ".Reloa", ".ReloadX", ".{ .Reload }", "null"})
    EXPECT_FALSE(rd<Command>(text)) << text;
}

TEST(Reader, Union) {
  // A union is written as a record with exactly one field, whose name selects the alternative.
  // Here .config selects the alternative at index 3 of the variant.
  EXPECT_EQ(rd<hotkeys::Command>(".{ .config = .Reload }").value().value.index(), 3u);
  // Rejected: two tags, no tag, a bare enum literal, a wrong-case tag, a tag with a trailing
  // space, null, and a union wrapped in a list.
  for (const char* text : {".{ .config = .Open, .ucs = .{} }", ".{}", ".config", ".{ .Config = .Reload }",
                           ".{ .@\"config \" = .Reload }", "null", ".{ .{ .config = .Reload } }"})
    EXPECT_FALSE(rd<hotkeys::Command>(text)) << text;
  // A quoted tag is the same name.
  EXPECT_TRUE(rd<hotkeys::Command>(".{ .@\"config\" = .@\"Reload\" }"));
}

// A list keeps its items in order, including duplicates, and allows a trailing comma.
TEST(Reader, ListOfMembers) {
  using L = std::vector<event_tap::keys::Modifier>;
  EXPECT_EQ(rd<L>(".{}").value(), L{});
  EXPECT_EQ(rd<L>(".{ .cmd, .shift, .cmd, }").value(),
            (L{event_tap::keys::Modifier::cmd, event_tap::keys::Modifier::shift, event_tap::keys::Modifier::cmd}));
  // A single member is not a list. Strings, multiline strings, wrong-case members and record
  // syntax are refused too.
  for (const char* text : {".cmd", "\"cmd\"", "\\\\cmd", ".{ .cmd, .Shift }", ".{ .a = .cmd }", "null"})
    EXPECT_FALSE(rd<L>(text)) << text;
  // An empty list replaces a default that is not empty.
  auto m = rd<macos::actions::Command>(".{ .command = .click_menu, .menu_path = .{} }");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->menu_path.empty());
}

// Text may come from a quoted string, a multiline string, or a list of bytes or character
// literals. Each element must fit in 0..255.
TEST(Reader, Text) {
  EXPECT_EQ(rd<std::string>("\"hi\"").value(), "hi");
  // Two multiline-string lines are joined by one newline, and no newline follows the last line.
  EXPECT_EQ(rd<std::string>("\\\\h\n\\\\i").value(), "h\ni");
  EXPECT_EQ(rd<std::string>(".{}").value(), "");
  EXPECT_EQ(rd<std::string>(".{ 72, 105 }").value(), "Hi");
  EXPECT_EQ(rd<std::string>(".{ 'h', 'i' }").value(), "hi");
  EXPECT_EQ(rd<std::string>(".{ 0, 0xFF }").value(), std::string("\0\xFF", 2));
  // An escaped zero byte stays inside the string; it does not end it.
  EXPECT_EQ(rd<std::string>("\"a\\x00b\"").value(), std::string("a\0b", 3));
  EXPECT_EQ(rd<std::string>(".{ '\xC3\xA9' }").value(), "\xE9");  // the code point 0xE9 as one byte
  for (const char* text : {".hi", "1", "null", ".{ 256 }", ".{ -1 }", ".{ \"h\" }", ".{ '\\u{100}' }", ".{ .a = 1 }"})
    EXPECT_FALSE(rd<std::string>(text)) << text;
}

// Omitting every field yields the default-constructed record. A record with required fields fails
// on .{}. By default an unknown field fails the read; Options{true} skips it along with its whole
// value, however nested, while known fields beside it are still read.
TEST(Reader, RecordDefaultsRequiredAndUnknownFields) {
  using ucs::ucs::Command;
  auto u = rd<Command>(".{}");
  ASSERT_TRUE(u);
  EXPECT_EQ(*u, Command{});
  EXPECT_FALSE(rd<event_tap::midi::MidiTrigger>(".{}"));  // msg and note are required
  EXPECT_FALSE(rd<Command>(".{ .unknown = 1 }"));
  auto skipped = rd<Command>(".{ .unknown = 1, .minimal = true, .other = .{ .x = \"?\" } }", Options{true});
  ASSERT_TRUE(skipped);
  EXPECT_TRUE(skipped->minimal);
  // Unknown tags and members fail even when unknown fields are skipped.
  EXPECT_FALSE(rd<hotkeys::Command>(".{ .other = .{} }", Options{true}));
  EXPECT_FALSE(rd<Command>(".{ .language = .klingon }", Options{true}));
  // A record without fields takes only .{}.
  EXPECT_TRUE(rd<describe::NoFields>(".{}"));
  EXPECT_FALSE(rd<describe::NoFields>(".{ .x = 1 }"));
  EXPECT_FALSE(rd<describe::NoFields>("null"));
  EXPECT_FALSE(rd<describe::NoFields>(".{ 1 }"));
  // Records and lists are not interchangeable.
  EXPECT_FALSE(rd<Command>(".{ .english }"));
}

// An omitted optional field takes its default, here false, while an explicit null gives nullopt.
// These are two different results, and null written for .launch fails the read.
TEST(Reader, OptionalWithDefaultDiffersFromNull) {
  using soundminer::soundminer::SendToDaw;
  auto left_out = rd<SendToDaw>(".{}");
  auto written_null = rd<SendToDaw>(".{ .reference_original = null }");
  ASSERT_TRUE(left_out && written_null);
  EXPECT_EQ(left_out->reference_original, std::optional<bool>(false));
  EXPECT_EQ(written_null->reference_original, std::nullopt);
  EXPECT_FALSE(rd<SendToDaw>(".{ .launch = null }"));
}

// The second binding has a number where a string belongs, so the whole read fails and out keeps
// both its size and its content. A successful read replaces the whole vector, shrinking it from
// two entries to one.
TEST(Reader, FailureLeavesTheOutputUntouched) {
  std::vector<hotkeys::Hotkey> out(2);
  out[0].name = "kept";
  EXPECT_FALSE(read_hotkeys(".{ .{ .name = \"new\" }, .{ .name = 1 } }", {}, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "kept");
  EXPECT_TRUE(read_hotkeys(".{ .{ .name = \"new\" } }", {}, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "new");
}

TEST(Reader, FailureLeavesNothingAndIsTheSameForEveryCause) {
  // The one failure carries no detail: a syntax error and a vocabulary mismatch look alike.
  auto syntax = read_hotkeys(".{ .{ .name = \"a\" } ");
  auto vocabulary = read_hotkeys(".{ .{ .name = \"a\" }, .{ .keys = .a } }");
  ASSERT_FALSE(syntax);
  ASSERT_FALSE(vocabulary);
  EXPECT_EQ(syntax.error(), Error::ParseZon);
  EXPECT_EQ(vocabulary.error(), Error::ParseZon);
}

}  // namespace
}  // namespace zimbrel::config::literal
