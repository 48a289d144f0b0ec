// The raw reply scanners: byte patterns, brace counting and slices of the reply text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "ptsl/raw_scan.hpp"

namespace {

using namespace zimbrel::ptsl;

// The value found, or "-" for nothing.
std::string show(std::optional<std::string_view> v) { return v ? std::string(*v) : "-"; }

TEST(RawScan, GetString) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"in_time":"96000"})", "in_time", "96000"},
      {R"({"in_time": "96000"})", "in_time", "96000"},
      {"{\"in_time\":\t\"96000\"}", "in_time", "96000"},
      {"{\"in_time\":\r\n \"96000\"}", "in_time", "96000"},
      {R"({"in_time" :"96000"})", "in_time", "-"},            // the needle holds the colon
      {R"({"a":{"id":"x"},"id":"y"})", "id", "x"},             // first in the text, nested or not
      {R"({"start_time":96000})", "start_time", "-"},
      {R"({"start_time":null})", "start_time", "-"},
      {R"({"start_time":{"v":"1"}})", "start_time", "-"},
      {R"({"name":"ab\"c"})", "name", "ab\\"},                  // escapes are not honoured
      {R"({"name":"a\nb"})", "name", "a\\nb"},
      {R"({"name":""})", "name", ""},
      {R"({"name":"open)", "name", "-"},
      {R"({"name":)", "name", "-"},
      {R"({"name":   )", "name", "-"},
      {R"({"Name":"x"})", "name", "-"},
      {R"({"track_name":"x"})", "name", "-"},                   // the quotation mark is part of the needle
      {"", "name", "-"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(show(json::getString(c.text, c.key)), c.expected) << c.text;

  const std::string long_key(126, 'k');
  const std::string text = "{\"" + long_key + "\":\"v\"}";
  EXPECT_EQ(show(json::getString(text, long_key)), "-");
  EXPECT_EQ(show(json::getString("{\"" + long_key.substr(1) + "\":\"v\"}", long_key.substr(1))), "v");
}

TEST(RawScan, GetValueIsTheRestOfTheTextFromTheValue) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"is_soloed":true,"x":1})", "is_soloed", R"(true,"x":1})"},
      {"{\"name\": \r\n\"a\\\"b\"}", "name", R"("a\"b"})"},   // white space skipped, escapes kept
      {R"({"a":{"id":"x"},"id":"y"})", "id", R"("x"},"id":"y"})"},
      {R"({"name":   )", "name", "-"},                          // nothing after the colon
      {R"({"Name":1})", "name", "-"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(show(json::getValue(c.text, c.key)), c.expected) << c.text;
}

// The objects an iterator yields, each as its "id" (or "?" without one), joined by "|".
std::string walk(std::string_view text, std::string_view key) {
  std::string out;
  auto it = json::objects(text, key);
  while (it.next()) {
    if (!out.empty()) out += '|';
    out += it.getString("id").value_or("?");
  }
  // After the end, `next` stays at the end.
  if (it.next()) out += " (moved on after the end)";
  return out;
}

TEST(RawScan, Objects) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"track_list":[{"id":"1"},{"id":"2"}]})", "1|2"},
      {R"({"track_list" : [{"id":"1"}]})", ""},                    // no needle
      {"{\"track_list\":\n [ {\"id\":\"1\"} ,\n {\"id\":\"2\"} ]}", "1|2"},
      {R"({"other":1})", ""},
      {R"({"track_list":null})", ""},
      {R"({"track_list":{"id":"1"}})", ""},
      {R"({"track_list":[]})", ""},
      {R"({"track_list":[{"name":"}","id":"1"},{"id":"2"}]})", "1|2"},  // a brace in a string
      {R"({"track_list":[{"name":"\"}","id":"1"},{"id":"2"}]})", "1|2"},  // an escaped quote in it
      {R"({"track_list":[{"a":{"id":"n"},"id":"1"},{"id":"2"}]})", "n|2"},  // nested objects count
      {R"({"track_list":[{"a":[1,{"b":2}]},{"id":"2"}]})", "?|2"},
      {R"({"track_list":[1,{"id":"1"}]})", ""},                    // a first element not an object
      {R"({"track_list":[{"id":"1"},"x",{"id":"2"}]})", "1"},
      {R"({"track_list":[{"id":"1"},{"id":"2")", "1"},              // cut off inside an object
      {R"({"track_list":[{"id":"1"},{"name":"2)", "1"},             // ... inside a string
      {R"({"track_list":[{"id":"1"}],"x":[{"id":"3"}]})", "1"},
      {R"({"track_list":[)", ""},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(walk(c.text, "track_list"), c.expected) << c.text;
}

TEST(RawScan, ObjectStringsComeFromTheCurrentObjectOnly) {
  const std::string_view text = R"({"memory_locations":[{"start_time":"10"},{"name":"no start"}],"start_time":"99"})";
  auto it = json::objects(text, "memory_locations");
  ASSERT_TRUE(it.next());
  EXPECT_EQ(show(it.getString("start_time")), "10");
  EXPECT_EQ(it.current(), R"({"start_time":"10"})");
  ASSERT_TRUE(it.next());
  EXPECT_EQ(show(it.getString("start_time")), "-");
  EXPECT_FALSE(it.next());
}

}  // namespace
