// The struct-literal writer: leaf rules and the layout of whole binding lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/json.hpp"
#include "config/literal_form.hpp"
#include "config/literal_text.hpp"

namespace zimbrel::config {
namespace {

// Parses a JSON binding list under file_policy. On failure it records a test failure naming the
// error and returns an empty list, so the calling test still runs.
std::vector<hotkeys::Hotkey> bindings(std::string_view json) {
  auto r = json::read_hotkeys(json, file_policy);
  EXPECT_TRUE(r) << error_name(r.error());
  return r ? *r : std::vector<hotkeys::Hotkey>{};
}

// Plain identifiers are written bare, including "type" and "f16". A leading digit, a reserved
// word, an empty name, or a name with a space or quote is written in the @"..." form, with a quote
// inside escaped.
TEST(LiteralText, Identifiers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a", "a"},
      {"f16", "f16"},
      {"return_key", "return_key"},
      {"_x9", "_x9"},
      {"Protools", "Protools"},
      {"0", "@\"0\""},
      {"9", "@\"9\""},
      {"1a", "@\"1a\""},
      {"fn", "@\"fn\""},
      {"error", "@\"error\""},
      {"threadlocal", "@\"threadlocal\""},
      {"", "@\"\""},
      {"a b", "@\"a b\""},
      {"a\"b", "@\"a\\\"b\""},
      {"type", "type"},
  };
  for (const auto& [name, written] : cases) {
    std::string out;
    literal_text::append_identifier(out, name);
    EXPECT_EQ(out, written) << name;
  }
}

// Control bytes, DEL and invalid bytes are escaped one at a time as lowercase \xNN. Well-formed
// multi-byte UTF-8 passes through unchanged, except for the forms of U+0085, U+2028, U+2029 and
// the byte-order mark, which are escaped byte by byte. An encoded surrogate (ED A0 80) counts as
// invalid.
TEST(LiteralText, StringEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"tab\tlf\ncr\r", R"("tab\tlf\ncr\r")"},
      {"q\"b\\", R"("q\"b\\")"},
      {std::string("\0\x01\x1b\x7f", 4), R"("\x00\x01\x1b\x7f")"},
      {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\""},
      {"\xC2\x85|\xE2\x80\xA8|\xE2\x80\xA9|\xEF\xBB\xBF", R"("\xc2\x85|\xe2\x80\xa8|\xe2\x80\xa9|\xef\xbb\xbf")"},
      {"\xFF"
       "a\xC3",
       R"("\xffa\xc3")"},
      {"\xE2\x28\xA1", R"("\xe2(\xa1")"},  // resumes at the next byte
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},
  };
  for (const auto& [text, written] : cases) {
    std::string out;
    literal_text::append_string(out, text);
    EXPECT_EQ(out, written);
  }
}

// Each float is written as the shortest decimal that reads back to the same value, with no
// exponent. So 1e10 and the float maximum are spelled out in full, and the smallest subnormal
// becomes 45 decimal places. Whole values carry no ".0", except negative zero, which keeps it to
// stay distinct from 0.
TEST(LiteralText, Floats) {
  const std::vector<std::pair<float, std::string>> cases = {
      {1.0f, "1"},
      {0.5f, "0.5"},
      {0.0f, "0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {-2.25f, "-2.25"},
      {1e10f, "10000000000"},
      {3.4028235e38f, "340282350000000000000000000000000000000"},
      {16777216.0f, "16777216"},
      {1.5e-45f, "0.000000000000000000000000000000000000000000001"},
      {1e-7f, "0.0000001"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const auto& [value, written] : cases) {
    std::string out;
    literal_text::append_float(out, value);
    EXPECT_EQ(out, written) << value;
  }
}

// Rows 1, 28 and 80 of the built-in table, as they are exported.
constexpr std::string_view row1_json =
    R"({"name":"Debug info about current window","key":"w","modifiers":["cmd","shift","opt"],"command":{"macos":{"command":"print_current_window"}}})";
constexpr std::string_view row28_json =
    R"({"name":"Crossfade Adjust","key":"f","modifiers":["shift","ctrl"],"apps":["Protools"],"command":{"protools":{"edit":{"crossfade":{"snap_to_grid":true,"adjust_selection":1,"fill_selection":true}}}}})";
constexpr std::string_view row80_json =
    R"({"name":"Toggle New Old Timeline","key":"y","modifiers":["hypr"],"apps":["Protools","Matchbox"],"command":{"macos":{"app":"Matchbox","menu_path":["Reconform","Jump DAW between Old / New"],"command":"click_menu"}}})";

// A binding sits at indent 4 with one field per line at indent 8. Three modifiers wrap one per
// line with trailing commas, while the short command record stays on one line.
constexpr std::string_view row1_zon = R"(    .{
        .name = "Debug info about current window",
        .key = .w,
        .modifiers = .{
            .cmd,
            .shift,
            .opt,
        },
        .command = .{ .macos = .{ .command = .print_current_window } },
    },)";
// Two items stay on one line with inner spaces, but a single item is written tight as
// .{.Protools}. The crossfade record wraps, and the closing braces of its enclosing records gather
// on its last line.
constexpr std::string_view row28_zon = R"(    .{
        .name = "Crossfade Adjust",
        .key = .f,
        .modifiers = .{ .shift, .ctrl },
        .apps = .{.Protools},
        .command = .{ .protools = .{ .edit = .{ .crossfade = .{
            .snap_to_grid = true,
            .adjust_selection = 1,
            .fill_selection = true,
        } } } },
    },)";
// When the innermost record wraps, its fields go at indent 12 and the outer braces close together
// on one line.
constexpr std::string_view row80_zon = R"(    .{
        .name = "Toggle New Old Timeline",
        .key = .y,
        .modifiers = .{.hypr},
        .apps = .{ .Protools, .Matchbox },
        .command = .{ .macos = .{
            .app = .Matchbox,
            .menu_path = .{ "Reconform", "Jump DAW between Old / New" },
            .command = .click_menu,
        } },
    },)";

// With three bindings the list is written one row per line, opened by ".{\n" and closed by "\n}"
// without a trailing newline.
TEST(LiteralWriter, ExportedRowsByteForByte) {
  const auto list =
      bindings("[" + std::string(row1_json) + "," + std::string(row28_json) + "," + std::string(row80_json) + "]");
  const std::string expected =
      ".{\n" + std::string(row1_zon) + "\n" + std::string(row28_zon) + "\n" + std::string(row80_zon) + "\n}";
  EXPECT_EQ(literal_writer::write_hotkeys(list), expected);
}

// One binding between two empty ones, so that it stands at the level of the exported rows.
std::string one(std::string_view json) {
  // The two empty bindings bring the list to three entries, which forces the multi-line layout, so
  // the middle row is laid out like the exported rows.
  return literal_writer::write_hotkeys(bindings("[{}," + std::string(json) + ",{}]"));
}

TEST(LiteralWriter, LinesOfTheBuiltInRows) {
  // Only one expected line is checked per case. The newlines around it ensure the field stands
  // alone at indent 8.
  struct Case {
    std::string json;
    std::string line;
  };
  const std::vector<Case> cases = {
      // row 27: a record of defaults only
      {R"({"key":"f","apps":["Protools"],"window":"EDIT","command":{"protools":{"edit":{"crossfade":{}}}}})",
       "\n        .command = .{ .protools = .{ .edit = .{ .crossfade = .{} } } },\n"},
      {R"({"name":"x","key":"a","command":{"protools":{"menu":{"verify":{}}}}})",
       "\n        .command = .{ .protools = .{ .menu = .{ .verify = .{} } } },\n"},
      {R"({"name":"x","key":"a","command":{"protools":{"prefs":{}}}})",
       "\n        .command = .{ .protools = .{ .prefs = .{} } },\n"},
      {R"({"name":"Go To Quickmarker 0","key":"0","modifiers":["shift"]})", "\n        .key = .@\"0\",\n"},
      {R"({"name":"x","key":"h","apps":["Protools","Rx"]})", "\n        .apps = .{ .Protools, .Rx },\n"},
      {R"({"name":"x","key":"h","midi":{"msg":"NoteOn","note":77}})",
       "\n        .midi = .{ .msg = .NoteOn, .note = 77 },\n"},
      // a built-in multi-tap binding: the tap item's record wrapped, one field a line
      {R"({"name":"Reverse Clip","key":"h","modifiers":["ctrl"],"midi":{"msg":"NoteOn","note":77},"apps":["Protools"],
          "multitap":{"items":[{"name":"Reverse","parent_menu":"Avid","render":true,"close":true}]}})",
       "\n        .multitap = .{ .items = .{.{\n"
       "            .name = \"Reverse\",\n"
       "            .parent_menu = \"Avid\",\n"
       "            .render = true,\n"
       "            .close = true,\n"
       "        }} },\n"},
      // tap items of a name and a command alone keep to one line each; the command's record,
      // when wrapped, is indented once more
      {R"({"name":"x","key":"a","multitap":{"items":[{"name":"","command":{"macos":{"app":"Protools","key":"escape","modifiers":["opt"],"command":"keypress"}}},
                                            {"name":"","command":{"config":"Reload"}}]}})",
       "\n        .multitap = .{ .items = .{ .{ .name = \"\", .command = .{ .macos = .{\n"
       "            .app = .Protools,\n"
       "            .key = .escape,\n"
       "            .modifiers = .{.opt},\n"
       "            .command = .keypress,\n"
       "        } } }, .{ .name = \"\", .command = .{ .config = .Reload } } } },\n"},
      // a negative zero is not the default zero
      {R"({"name":"x","key":"a","command":{"protools":{"edit":{"crossfade":{"adjust_selection":-0.0}}}}})",
       "\n        .command = .{ .protools = .{ .edit = .{ .crossfade = .{ .adjust_selection = -0.0 } } } },\n"},
      // an optional whose default is a value, absent: null
      {R"({"name":"x","key":"a","command":{"protools":{"edit":{"crossfade":{"fade_preset":null}}}}})",
       "\n        .command = .{ .protools = .{ .edit = .{ .crossfade = .{ .fade_preset = null } } } },\n"},
      // a required optional, absent: null
      {R"({"name":"x","key":"a","multitap":{"items":[{"name":null}]}})",
       "\n        .multitap = .{ .items = .{.{ .name = null }} },\n"},
      {R"({"name":"x","key":"a","command":{"soundminer":{"send_to_daw":{"daw":"Protools","command":"Bring Into DAW","spot_as_region":false}}}})",
       "\n        .command = .{ .soundminer = .{ .send_to_daw = .{\n"
       "            .daw = .Protools,\n"
       "            .command = \"Bring Into DAW\",\n"
       "            .spot_as_region = false,\n"
       "        } } },\n"},
  };
  for (const auto& c : cases) {
    const std::string text = one(c.json);
    // A substring search lets each case check one field without spelling out the whole output.
    EXPECT_NE(text.find(c.line), std::string::npos) << text << "\nlacks\n" << c.line;
  }
}

// The layout depends on the count. No items gives .{}; one item is written tight as .{.{}}; two go
// on one line with spaces; three or more go one per line, each with a trailing comma.
TEST(LiteralWriter, ContainersAndEnds) {
  EXPECT_EQ(literal_writer::write_hotkeys({}), ".{}");
  EXPECT_EQ(literal_writer::write_hotkeys(bindings("[{}]")), ".{.{}}");
  EXPECT_EQ(literal_writer::write_hotkeys(bindings(R"([{"name":"a"}])")), ".{.{ .name = \"a\" }}");
  const auto two = bindings(R"([{"name":"a"},{"name":"b","key":"a"}])");
  EXPECT_EQ(literal_writer::write_hotkeys(two), ".{ .{ .name = \"a\" }, .{ .name = \"b\", .key = .a } }");
  const auto three = bindings(R"([{},{},{}])");
  EXPECT_EQ(literal_writer::write_hotkeys(three), ".{\n    .{},\n    .{},\n    .{},\n}");
}

}  // namespace
}  // namespace zimbrel::config
