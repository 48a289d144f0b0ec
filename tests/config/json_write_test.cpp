// The JSON writer: layout, leaf rules, and what it writes reads back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/json.hpp"
#include "config/json_text.hpp"

namespace zimbrel::config::json {
namespace {

using hotkeys::Hotkey;

// Reads JSON bindings under file_policy. A failed read is recorded as a non-fatal failure with the
// error's name and returns an empty list, so the calling test goes on and its comparisons fail
// instead of dereferencing an error.
std::vector<Hotkey> bindings(std::string_view text) {
  auto r = read_hotkeys(text, file_policy);
  EXPECT_TRUE(r) << error_name(r.error());
  return r ? *r : std::vector<Hotkey>{};
}

// The writer indents four spaces per level, puts each element and member on its own line and
// writes a space after each colon. The UCS command comes back with "language" and "autocopy",
// which the input left out, so members read with their defaults are written out as well.
TEST(JsonWriter, LayoutOfOneBinding) {
  const auto list = bindings(
      R"([{"name":"Show UCS","key":"u","modifiers":["hypr"],"command":{"ucs":{"add_underscore":true,"minimal":true}}}])");
  EXPECT_EQ(write_hotkeys(list), R"([
    {
        "name": "Show UCS",
        "key": "u",
        "modifiers": [
            "hypr"
        ],
        "command": {
            "ucs": {
                "language": "english",
                "autocopy": false,
                "add_underscore": true,
                "minimal": true
            }
        }
    }
])");
  // An empty list, and a binding with no members set, are written without inner line breaks.
  EXPECT_EQ(write_hotkeys({}), "[]");
  EXPECT_EQ(write_hotkeys(bindings("[{}]")), "[\n    {}\n]");
}

TEST(JsonText, Strings) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1b\x1f\x7f", 5), "\"\\u0000\\u0001\\u001b\\u001f\x7f\""},
      {"caf\xC3\xA9 \xE2\x80\xA8", "\"caf\xC3\xA9 \xE2\x80\xA8\""},
  };
  for (const auto& [text, written] : cases) {
    std::string out;
    append_quoted(out, text);
    EXPECT_EQ(out, written);
  }
}

// Finite values are written positionally and never with an exponent: 1e10f gives eleven digits,
// and the float maximum is padded with zeros. 0.1f shows digits past float precision, because they
// are the digits of the float's own value, not of the decimal 0.1. Infinities and NaN become
// quoted strings, and negative zero keeps its sign.
TEST(JsonText, Floats) {
  const std::vector<std::pair<float, std::string>> cases = {
      {1.0f, "1"},
      {0.5f, "0.5"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {0.1f, "0.10000000149011612"},
      {-2.25f, "-2.25"},
      {1e10f, "10000000000"},
      {3.4028235e38f, "340282346638528860000000000000000000000"},
      {1e-45f, "0.000000000000000000000000000000000000000000001401298464324817"},
      {1e-7f, "0.00000010000000116860974"},
      {std::numeric_limits<float>::infinity(), "\"inf\""},
      {-std::numeric_limits<float>::infinity(), "\"-inf\""},
      {std::numeric_limits<float>::quiet_NaN(), "\"nan\""},
  };
  for (const auto& [value, written] : cases) {
    std::string out;
    append_float(out, value);
    EXPECT_EQ(out, written) << value;
  }
}

// The command written and read back, with the text written for it.
std::string round_trip(std::string_view command_json, hotkeys::Command* back = nullptr) {
  // Reads the command, writes it, and reads the text again. Writing the re-read command must give
  // the same text, so the output is a fixed point of read then write. A rejected first read
  // returns an empty string, which makes the callers' searches in the text fail.
  auto c = read_command(command_json, file_policy);
  EXPECT_TRUE(c) << command_json;
  if (!c) return {};
  const std::string text = write_command(*c);
  auto again = read_command(text, file_policy);
  EXPECT_TRUE(again) << text << ": " << error_name(again.error());
  if (again) {
    EXPECT_EQ(write_command(*again), text);
    // Hands out the re-read command so a caller can check values that the equality below skips,
    // such as NaN.
    if (back) *back = *again;
    // NaN compares unequal to itself; everything else must come back equal.
    if (text.find("\"nan\"") == std::string::npos) {
      EXPECT_EQ(*again, *c) << text;
    }
  }
  return text;
}

// A field given as null that has a default is written as an explicit null, and round_trip's
// equality check shows that the written null reads back as the same absent value.
TEST(JsonWriter, AbsentOptionalsWithValueDefaultsAreWrittenAsNull) {
  EXPECT_NE(round_trip(R"({"protools":{"edit":{"crossfade":{"fade_preset":null}}}})").find("\"fade_preset\": null"),
            std::string::npos);
  const std::string s = round_trip(
      R"({"soundminer":{"send_to_daw":{"reference_original":null,"original_sample_rate":null,"spot_as_region":null}}})");
  EXPECT_NE(s.find("\"reference_original\": null"), std::string::npos) << s;
  EXPECT_NE(s.find("\"original_sample_rate\": null"), std::string::npos) << s;
  EXPECT_NE(s.find("\"spot_as_region\": null"), std::string::npos) << s;
  EXPECT_EQ(s.find("\"daw\""), std::string::npos) << "an absent optional with an absent default is left out: " << s;

  // A tap item's null name (the field is required) is written, so it reads back.
  const auto items = bindings(R"([{"multitap":{"items":[{"name":null,"command":{"config":"Reload"}}]}}])");
  const std::string text = write_hotkeys(items);
  EXPECT_NE(text.find("\"name\": null"), std::string::npos) << text;
  // Reading the written text must give the same bindings, null name included.
  auto back = read_hotkeys(text, file_policy);
  ASSERT_TRUE(back) << error_name(back.error());
  EXPECT_EQ(*back, items);
}

TEST(JsonWriter, NonFiniteFloatsAreStringsThatReadBack) {
  hotkeys::Command back;
  round_trip(R"({"protools":{"edit":{"crossfade":{"adjust_selection":"inf"}}}})");
  round_trip(R"({"protools":{"edit":{"crossfade":{"adjust_selection":"-inf"}}}})");
  // NaN is excluded from round_trip's equality check, so the re-read command is taken out and its
  // value is tested with isnan.
  const std::string text = round_trip(R"({"protools":{"edit":{"crossfade":{"adjust_selection":"nan"}}}})", &back);
  EXPECT_NE(text.find("\"adjust_selection\": \"nan\""), std::string::npos);
  // Walks the nested variants down to the crossfade. std::get throws if any level holds another
  // alternative, and that fails the test.
  const auto& cf = std::get<protools::edit::Crossfade>(
      std::get<protools::edit::Commands>(std::get<protools::protools::Commands>(back.value).value).value);
  EXPECT_TRUE(std::isnan(cf.adjust_selection));
}

TEST(JsonWriter, TextsThatAreNotUtf8AreByteArrays) {
  // The byte 255 makes the name invalid UTF-8, so the writer emits it as an array of byte values,
  // one per line. Reading that array back gives the same binding.
  const auto list = bindings(R"([{"name":[104,255,10]}])");
  const std::string text = write_hotkeys(list);
  EXPECT_EQ(text,
            "[\n    {\n        \"name\": [\n            104,\n            255,\n            10\n        ]\n    }\n]");
  EXPECT_EQ(bindings(text), list);
}

TEST(JsonWriter, WritesEveryFieldOfARecord) {
  // A record with no fields is written as {}. The macos command, given only its command, comes
  // back with every listed member: menu_path as a list holding one empty string and modifiers as
  // an empty list. app and key are left out, and between_markers writes adjust_selection as 1.
  EXPECT_EQ(round_trip(R"({"protools":{"version_up":{}}})"),
            "{\n    \"protools\": {\n        \"version_up\": {}\n    }\n}");
  const std::string m = round_trip(R"({"macos":{"command":"quit"}})");
  for (const char* member : {"window", "button", "checkbox", "text", "toggle", "menu_path", "modifiers", "command"})
    EXPECT_NE(m.find("\"" + std::string(member) + "\": "), std::string::npos) << member;
  EXPECT_EQ(m.find("\"app\""), std::string::npos);
  EXPECT_EQ(m.find("\"key\""), std::string::npos);
  EXPECT_NE(m.find("\"menu_path\": [\n            \"\"\n        ],"), std::string::npos) << m;
  EXPECT_NE(m.find("\"modifiers\": [],"), std::string::npos) << m;
  EXPECT_NE(
      round_trip(R"({"protools":{"edit":{"between_markers":{"command":"Trim"}}}})").find("\"adjust_selection\": 1,"),
      std::string::npos);
}

TEST(JsonWriter, RoundTripsAWideMixOfBindings) {
  // The rows cover escapes in a name, integer bounds such as 255, 4294967295 and -2147483648, a
  // float and enum values. Each row must read back equal, and writing the read-back list must
  // reproduce the text exactly.
  const std::string source = R"([
    {"name": "a\"b\\c\u0001\u00e9", "key": "0", "modifiers": ["cmd", "hyper"], "window": "", "apps": []},
    {"midi": {"msg": "CC", "channel": 0, "note": 255, "velocity": 7, "device": "Pad"}},
    {"multitap": {"items": [{"name": "R", "parent_menu": "P", "root_menu": "X", "analyze": true,
                             "command": {"protools": {"menu": {"menu_bar": {"view": {"item": 3, "state": "off"}}}}}}]}},
    {"command": {"protools": {"marker": {"quickmarker": {"number": 4294967295, "name": "", "color": "black"}}}}},
    {"command": {"protools": {"menu": {"popup": {"id": "p", "path": ["a", "b"], "timeout_ms": -2147483648}}}}},
    {"command": {"protools": {"edit": {"crossfade": {"adjust_selection": 0.1}}}}},
    {"command": {"protools": {"edit": {"hover_mode": {"key": "keypad_5"}}}}},
    {"command": {"protools": {"track": {"solo": "Clear"}}}},
    {"command": {"soundminer": {"apple_event": {"id": "abcd", "param": true}}}},
    {"command": {"soundminer": {"select_daw": {"daw": "Rx"}}}},
    {"command": {"soundminer": {"launch": 2}}},
    {"command": {"macos": {"app": "None", "key": "f16", "modifiers": ["opt"], "menu_path": [], "command": 13}}},
    {"command": {"config": "ToggleHotkeys"}}
  ])";
  const auto list = bindings(source);
  ASSERT_EQ(list.size(), 13u);
  const std::string text = write_hotkeys(list);
  const auto back = bindings(text);
  ASSERT_EQ(back.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(back[i], list[i]) << "row " << i;
  EXPECT_EQ(write_hotkeys(back), text);
}

}  // namespace
}  // namespace zimbrel::config::json
