// Reading commands and bindings from JSON under the file's strict policy and the request's
// tolerant policy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/json.hpp"
#include "support/outcome.hpp"

namespace zimbrel::config::json {
namespace {

using hotkeys::Command;
using hotkeys::Hotkey;

// Turns a result into one comparable string: the error's text on failure, or the command written
// back as JSON. Accepted commands are thus compared through write_command, so two documents count
// as equal when they write the same.
std::string describe_result(const Result<Command>& r) {
  if (!r) return zimbrel::test::error_text(r.error());
  return write_command(*r);
}

// A command document wrapped as a Pro Tools payload, to keep the tables short.
std::string pt(std::string_view inner) { return "{\"protools\":" + std::string(inner) + "}"; }
// Each wrapper nests its argument one level inside the Pro Tools payload: marker("{}") gives
// {"protools":{"marker":{}}}.
std::string marker(std::string_view inner) { return pt("{\"marker\":" + std::string(inner) + "}"); }
std::string edit(std::string_view inner) { return pt("{\"edit\":" + std::string(inner) + "}"); }
std::string menu(std::string_view inner) { return pt("{\"menu\":" + std::string(inner) + "}"); }

// Selects which reading policies a case is checked under; file_only and request_only mark cases
// where the two policies differ.
enum class Policies { both, file_only, request_only };

struct Reject {
  std::string doc;
  Error error;
  Policies where = Policies::both;
};

// Enumerations accept the exact tag name or its integer value, as a JSON number or a decimal text.
// A tag name is case-sensitive, a fraction such as 1.0 is refused, and a value out of range, such
// as toggle 6 or -1 or quickmarker color 0 or 17, is InvalidEnumTag. Quickmarker number takes 0
// through 4294967295, so -1 and 4294967296 overflow. timeout_ms overflows at 2147483648 and
// max_depth at -2147483649. Texts with a misplaced underscore, stray letters or nothing at all are
// InvalidCharacter.
TEST(JsonCommandReading, RejectsWithTheErrorOfTheFirstMismatch) {
  // A union needs exactly one member: an empty object, two members or the same member twice give
  // UnexpectedToken. An unknown or miscased union tag is UnknownField under both policies, unlike
  // an unknown record member, which only the file policy refuses. A duplicated record member is
  // DuplicateField, a missing required one is MissingField, and text after the document or a
  // trailing comma is SyntaxError.
  const std::vector<Reject> cases = {
      // unions
      {"{}", Error::UnexpectedToken},
      {R"({"config":"Reload","ucs":{}})", Error::UnexpectedToken},
      {R"({"config":"Reload","config":"Reload"})", Error::UnexpectedToken},
      {R"({"window":{}})", Error::UnknownField},
      {R"({"Config":"Reload"})", Error::UnknownField},
      {"[]", Error::UnexpectedToken},
      {"null", Error::UnexpectedToken},
      {R"({"config":"Reload"} {"config":"Reload"})", Error::SyntaxError},
      {R"({"config":"Reload"},)", Error::SyntaxError},
      {R"({"config":"Reload")", Error::UnexpectedEndOfInput},
      {pt(R"({"prefs":null})"), Error::UnexpectedToken},
      {pt(R"({"prefs":{"x":1}})"), Error::UnknownField, Policies::file_only},
      {marker(R"({"goto":{},"quickmarker":{}})"), Error::UnexpectedToken},
      {marker("{}"), Error::UnexpectedToken},
      {marker(R"({"gotoo":{}})"), Error::UnknownField},
      // enumerations
      {R"({"config":"reload"})", Error::InvalidEnumTag},
      {R"({"config":5})", Error::InvalidEnumTag},
      {R"({"config":null})", Error::UnexpectedToken},
      {R"({"config":true})", Error::UnexpectedToken},
      {R"({"config":["Reload"]})", Error::UnexpectedToken},
      {pt(R"({"toggle":"edittool"})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":1.0})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":"1.0"})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":6})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":-1})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":-0})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":"1_"})"), Error::InvalidEnumTag},
      {pt(R"({"toggle":"99999999999999999999999"})"), Error::InvalidEnumTag},
      {marker(R"({"quickmarker":{"color":0}})"), Error::InvalidEnumTag},
      {marker(R"({"quickmarker":{"color":17}})"), Error::InvalidEnumTag},
      {marker(R"({"quickmarker":{"color":"Red"}})"), Error::InvalidEnumTag},
      // records
      {R"({"ucs":{"minimal":true,"minimal":false}})", Error::DuplicateField},
      {marker(R"({"quickmarker":{"number":1,"number":1}})"), Error::DuplicateField},
      {marker(R"({"quickmarker":{"number":2,"note":{"a":[1,2]}}})"), Error::UnknownField, Policies::file_only},
      {R"({"ucs":{"Minimal":true}})", Error::UnknownField, Policies::file_only},
      {R"({"ucs":[]})", Error::UnexpectedToken},
      {R"({"ucs":null})", Error::UnexpectedToken},
      {edit(R"({"hover_mode":{}})"), Error::MissingField},
      {edit(R"({"between_markers":{"lane":"x"}})"), Error::MissingField},
      {R"({"soundminer":{"apple_event":{"id":"abcd"}}})", Error::MissingField},
      {R"({"macos":{"app":"Protools"}})", Error::MissingField},
      // integers
      {marker(R"({"quickmarker":{"number":3.5}})"), Error::InvalidNumber},
      {marker(R"({"quickmarker":{"number":12.5}})"), Error::InvalidNumber},
      {marker(R"({"quickmarker":{"number":-1}})"), Error::Overflow},
      {marker(R"({"quickmarker":{"number":"-1"}})"), Error::Overflow},
      {marker(R"({"quickmarker":{"number":4294967296}})"), Error::Overflow},
      {marker(R"({"quickmarker":{"number":1e10}})"), Error::Overflow},
      {marker(R"({"quickmarker":{"number":"12a"}})"), Error::InvalidCharacter},
      {marker(R"({"quickmarker":{"number":"1__2"}})"), Error::InvalidCharacter},
      {marker(R"({"quickmarker":{"number":"_12"}})"), Error::InvalidCharacter},
      {marker(R"({"quickmarker":{"number":"+_12"}})"), Error::InvalidCharacter},
      {marker(R"({"quickmarker":{"number":""}})"), Error::InvalidCharacter},
      {marker(R"({"quickmarker":{"number":"1.5x"}})"), Error::InvalidCharacter},
      {marker(R"({"quickmarker":{"number":true}})"), Error::UnexpectedToken},
      {marker(R"({"quickmarker":{"number":null}})"), Error::UnexpectedToken},
      {menu(R"({"popup":{"id":"x","path":[],"timeout_ms":2147483648}})"), Error::Overflow},
      {menu(R"({"dump":{"max_depth":-2147483649}})"), Error::Overflow},
      // floats, bools, texts, lists, optionals
      {edit(R"({"crossfade":{"adjust_selection":"half"}})"), Error::InvalidCharacter},
      {edit(R"({"crossfade":{"adjust_selection":"--1"}})"), Error::InvalidCharacter},
      {edit(R"({"crossfade":{"adjust_selection":null}})"), Error::UnexpectedToken},
      {marker(R"({"goto":{"select":"true"}})"), Error::UnexpectedToken},
      {marker(R"({"goto":{"select":null}})"), Error::UnexpectedToken},
      {marker(R"({"goto":{"select":1}})"), Error::UnexpectedToken},
      {marker(R"({"goto":{"ruler":{}}})"), Error::UnexpectedToken},
      {marker(R"({"goto":{"ruler":5}})"), Error::UnexpectedToken},
      {marker(R"({"goto":{"ruler":[256]}})"), Error::Overflow},
      {menu(R"({"popup":{"id":"x"}})"), Error::MissingField},
      {menu(R"({"popup":{"id":"x","path":"File"}})"), Error::UnexpectedToken},
      {menu(R"({"popup":{"id":"x","path":[1]}})"), Error::UnexpectedToken},
      {menu(R"({"popup":{"id":null,"path":[]}})"), Error::UnexpectedToken},
      {menu(R"({"find":{}})"), Error::MissingField},
      // menu item commands
      {menu(R"({"track_list":{"item":32}})"), Error::InvalidEnumTag},
      {menu(R"({"track_list":{"item":"showalltracks"}})"), Error::InvalidEnumTag},
      {menu(R"({"track_list":{"item":"Rename"}})"), Error::InvalidEnumTag},
      {menu(R"({"group_list":{"item":31}})"), Error::InvalidEnumTag},
      {menu(R"({"track_list":{"state":"on"}})"), Error::MissingField},
      {menu(R"({"track_list":{"item":0,"state":"ON"}})"), Error::InvalidEnumTag},
      {menu(R"({"track_list":{"item":0,"state":3}})"), Error::InvalidEnumTag},
      {menu(R"({"track_list":{"item":0,"state":-1}})"), Error::InvalidEnumTag},
      {menu(R"({"track_list":{"item":0,"state":null}})"), Error::UnexpectedToken},
      {menu(R"({"menu_bar":{"edit":{"item":"Cut","note":1}}})"), Error::UnknownField, Policies::file_only},
  };
  // Each case runs under the file policy unless it is request_only. The request-policy result is
  // read for every case. It must give the same error unless the case is file_only, and then it
  // must succeed, because the request policy skips an unknown record member that the file policy
  // refuses.
  for (const auto& c : cases) {
    if (c.where != Policies::request_only) {
      EXPECT_EQ(describe_result(read_command(c.doc, file_policy)), zimbrel::test::error_text(c.error))
          << "file policy: " << c.doc;
    }
    const auto req = read_command(c.doc, request_policy);
    if (c.where != Policies::file_only) {
      EXPECT_EQ(describe_result(req), zimbrel::test::error_text(c.error)) << "request policy: " << c.doc;
    } else {
      EXPECT_TRUE(req) << "request policy skips the unknown member: " << c.doc;
    }
  }
}

// A document that must read to the same command as same_as, compared through describe_result.
struct Same {
  std::string doc;
  std::string same_as;
  Policies where = Policies::both;
};

TEST(JsonCommandReading, EquivalentForms) {
  // Floats take texts too, such as the hexadecimal "0x1p-1" for 0.5 and "1_0.2_5" for 10.25, and
  // infinity is reached by any letter case or by 1e39. For hover keys, the number 1 and the text
  // "1" name the digit key 1, code 18, while "01" and "+1" read as key code 1, the key s. Several
  // cases spell out every default, showing what omitted fields read as.
  const std::vector<Same> cases = {
      {R"({"config":3})", R"({"config":"Reload"})"},
      {R"({"config":"3"})", R"({"config":"Reload"})"},
      {R"({"con\u0066ig":"Rel\u006fad"})", R"({"config":"Reload"})"},
      {" \n{ \"config\" : \"Reload\" }\r\n\t ", R"({"config":"Reload"})"},
      {pt(R"({"toggle":1})"), pt(R"({"toggle":"EditTool"})")},
      {pt(R"({"toggle":"1"})"), pt(R"({"toggle":"EditTool"})")},
      {pt(R"({"toggle":"+1"})"), pt(R"({"toggle":"EditTool"})")},
      {pt(R"({"toggle":"0_1"})"), pt(R"({"toggle":"EditTool"})")},
      {pt(R"({"prefs":{"x":{"y":[1,{"z":null}]}}})"), pt(R"({"prefs":{}})"), Policies::request_only},
      {marker(R"({"quickmarker":{"color":5}})"), marker(R"({"quickmarker":{"color":"red"}})")},
      {marker(R"({"quickmarker":{"color":"5"}})"), marker(R"({"quickmarker":{"color":"red"}})")},
      {marker(R"({"quickmarker":{"number":"12"}})"), marker(R"({"quickmarker":{"number":12}})")},
      {marker(R"({"quickmarker":{"number":12.0}})"), marker(R"({"quickmarker":{"number":12}})")},
      {marker(R"({"quickmarker":{"number":1.2e1}})"), marker(R"({"quickmarker":{"number":12}})")},
      {marker(R"({"quickmarker":{"number":"1_2"}})"), marker(R"({"quickmarker":{"number":12}})")},
      {marker(R"({"quickmarker":{"number":"0012"}})"), marker(R"({"quickmarker":{"number":12}})")},
      {marker(R"({"quickmarker":{"number":-0}})"), marker(R"({"quickmarker":{"number":0}})")},
      {marker(R"({"quickmarker":{"number":"-00"}})"), marker(R"({"quickmarker":{"number":0}})")},
      {marker(R"({"quickmarker":{"number":4294967295}})"), marker(R"({"quickmarker":{"number":"4294967295"}})")},
      {marker(R"({"quickmarker":{"number":2,"note":{"a":[1,2]}}})"), marker(R"({"quickmarker":{"number":2}})"),
       Policies::request_only},
      {marker(R"({"quickmarker":{}})"),
       marker(R"({"quickmarker":{"number":0,"name":null,"color":"magenta","action":"GoTo","offset":31000}})")},
      {marker(R"({"goto":{}})"), marker(R"({"goto":{"direction":"Next","ruler":null,"select":false}})")},
      {marker(R"({"goto":{"ruler":[68,88]}})"), marker(R"({"goto":{"ruler":"DX"}})")},
      {marker(R"({"goto":{"ruler":["68","088"]}})"), marker(R"({"goto":{"ruler":"DX"}})")},
      {edit(R"({"crossfade":{"adjust_selection":"0.5"}})"), edit(R"({"crossfade":{"adjust_selection":0.5}})")},
      {edit(R"({"crossfade":{"adjust_selection":"0x1p-1"}})"), edit(R"({"crossfade":{"adjust_selection":0.5}})")},
      {edit(R"({"crossfade":{"adjust_selection":"1_0.2_5"}})"), edit(R"({"crossfade":{"adjust_selection":10.25}})")},
      {edit(R"({"crossfade":{"adjust_selection":"INF"}})"), edit(R"({"crossfade":{"adjust_selection":"infinity"}})")},
      {edit(R"({"crossfade":{"adjust_selection":1e39}})"), edit(R"({"crossfade":{"adjust_selection":"inf"}})")},
      {edit(R"({"crossfade":{}})"), edit(R"({"crossfade":{"fade_preset":"Velt Default"}})")},
      {edit(R"({"hover_mode":{"key":"f1"}})"), edit(R"({"hover_mode":{"key":122}})")},
      {edit(R"({"hover_mode":{"key":1}})"), edit(R"({"hover_mode":{"key":18}})")},
      {edit(R"({"hover_mode":{"key":"1"}})"), edit(R"({"hover_mode":{"key":18}})")},
      {edit(R"({"hover_mode":{"key":"01"}})"), edit(R"({"hover_mode":{"key":"s"}})")},
      {edit(R"({"hover_mode":{"key":"+1"}})"), edit(R"({"hover_mode":{"key":"s"}})")},
      {edit(R"({"hover_mode":{"key":36}})"), edit(R"({"hover_mode":{"key":"return_key"}})")},
      {menu(R"({"track_list":{"item":0}})"), menu(R"({"track_list":{"item":"ShowAllTracks","state":"toggle"}})")},
      {menu(R"({"track_list":{"item":"0"}})"), menu(R"({"track_list":{"item":"ShowAllTracks"}})")},
      {menu(R"({"track_list":{"item":0,"state":1}})"), menu(R"({"track_list":{"item":0,"state":"on"}})")},
      {menu(R"({"menu_bar":{"edit":{"item":"Cut","note":1}}})"), menu(R"({"menu_bar":{"edit":{"item":"Cut"}}})"),
       Policies::request_only},
      {menu(R"({"popup":{"id":"x","path":[],"timeout_ms":"1500","target":8}})"),
       menu(R"({"popup":{"id":"x","path":[],"state":0,"timeout_ms":1500,"target":"None"}})")},
      {menu(R"({"dump":{}})"),
       menu(R"({"dump":{"max_depth":-1,"delay_ms":0,"show_actions":true,"target":"Protools"}})")},
      {menu(R"({"dump_popup":{"id":[65,66]}})"), menu(R"({"dump_popup":{"id":"AB","match_value":null}})")},
      {R"({"macos":{"command":"quit"}})",
       R"({"macos":{"window":"","button":"","checkbox":"","text":"","toggle":true,"menu_path":[""],"modifiers":[],"command":"quit"}})"},
      {R"({"soundminer":{"send_to_daw":{}}})",
       R"({"soundminer":{"send_to_daw":{"command":"Spot To DAW","reference_original":false,"original_sample_rate":false,"spot_as_region":true}}})"},
      {R"({"ucs":{}})", R"({"ucs":{"language":"english","autocopy":false,"add_underscore":false,"minimal":false}})"},
  };
  // The reference is read under the request policy and must itself be accepted, so a broken
  // reference fails loudly instead of matching a broken document's error.
  for (const auto& c : cases) {
    const auto expected = read_command(c.same_as, request_policy);
    ASSERT_TRUE(expected) << c.same_as << ": " << error_name(expected.error());
    if (c.where != Policies::request_only) {
      const auto got = read_command(c.doc, file_policy);
      EXPECT_EQ(describe_result(got), describe_result(expected)) << "file policy: " << c.doc;
    }
    if (c.where != Policies::file_only) {
      const auto got = read_command(c.doc, request_policy);
      EXPECT_EQ(describe_result(got), describe_result(expected)) << "request policy: " << c.doc;
    }
  }
}

// Builds {"ucs":{"x":[[...]],"minimal":true}} with depth brackets each way; depth 2 gives the
// member [[]]. Nesting up to 100,000 must be skipped without failing, and minimal still being read
// shows that reading goes on after the skipped member.
TEST(JsonCommandReading, SkipsUnknownMembersHoweverDeepTheyNest) {
  auto with_depth = [](std::size_t depth) {
    return R"({"ucs":{"x":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"minimal":true}})";
  };
  for (const std::size_t depth : {1, 510, 511, 100'000}) {
    const auto deep = read_command(with_depth(depth), request_policy);
    ASSERT_TRUE(deep) << depth << ": " << error_name(deep.error());
    // std::get throws if the command holds another alternative, which fails the test.
    EXPECT_TRUE(std::get<ucs::ucs::Command>(deep->value).minimal) << depth;
  }
  // One bracket short: the member's value takes in the rest, and its syntax fails.
  std::string short_one = with_depth(100'000);
  // Erasing the first ']' leaves one '[' open.
  short_one.erase(short_one.find(']'), 1);
  EXPECT_EQ(read_command(short_one, request_policy), fail(Error::SyntaxError));
  // Under the file policy x is itself an unknown member, so the document fails there whatever the
  // nesting.
  EXPECT_EQ(read_command(with_depth(10), file_policy), fail(Error::UnknownField));
}

// An explicit null for an optional field with a default leaves it empty, while leaving the field
// out gives the default. The same crossfade reads with no fade preset in the first case and "Velt
// Default" in the second.
TEST(JsonCommandReading, DefaultsAndNullsLandInTheRecords) {
  auto cf = read_command(edit(R"({"crossfade":{"fade_preset":null}})"), file_policy);
  ASSERT_TRUE(cf);
  // The nested std::get calls peel the payload layer by layer: Pro Tools, then edit, then
  // crossfade.
  const auto& crossfade = std::get<protools::edit::Crossfade>(
      std::get<protools::edit::Commands>(std::get<protools::protools::Commands>(cf->value).value).value);
  EXPECT_FALSE(crossfade.fade_preset.has_value());

  auto cf2 = read_command(edit(R"({"crossfade":{}})"), file_policy);
  ASSERT_TRUE(cf2);
  const auto& crossfade2 = std::get<protools::edit::Crossfade>(
      std::get<protools::edit::Commands>(std::get<protools::protools::Commands>(cf2->value).value).value);
  EXPECT_EQ(crossfade2.fade_preset, "Velt Default");

  auto m = read_command(R"({"macos":{"command":"quit"}})", file_policy);
  ASSERT_TRUE(m);
  const auto& mc = std::get<macos::actions::Command>(m->value);
  // A macos command given only its command gets a menu path of one empty text, toggle on and no
  // app.
  EXPECT_EQ(mc.menu_path, std::vector<std::string>{""});
  EXPECT_TRUE(mc.toggle);
  EXPECT_FALSE(mc.app.has_value());

  auto d = read_command(menu(R"({"dump_popup":{"id":"a\u0000b"}})"), file_policy);
  ASSERT_TRUE(d);
  const auto& dp = std::get<protools::menus::menus::DumpPopup>(
      std::get<protools::menus::menus::Commands>(std::get<protools::protools::Commands>(d->value).value).value);
  EXPECT_EQ(dp.id, std::string("a\0b", 3));
}

// An empty error means the document is accepted with count rows; count is ignored otherwise.
struct FileCase {
  std::string doc;
  std::optional<Error> error;  // nothing: accepted
  std::size_t count = 0;
};

// Whole binding files under the file policy. The document must be one array of objects, with
// nothing before or after it, not even a byte order mark.
TEST(JsonBindingReading, FileDocuments) {
  // A row may be {} or give null for any binding field, and enum names are case-sensitive. A tap
  // item needs its name member, though null passes, while root_menu and render refuse null and
  // text. A tap item's command follows the command rules, so an unknown ucs member is refused.
  // Apps mix names and indices, and MIDI rows need both msg and note, with note 300 overflowing.
  const std::vector<FileCase> cases = {
      {"[]", {}, 0},
      {"[{}]", {}, 1},
      {"[] \n\r\t ", {}, 0},
      {R"([{"name":null,"key":null,"command":null}])", {}, 1},
      {R"([{"name":null,"key":null,"modifiers":null,"midi":null,"apps":null,"multitap":null,"window":null,"command":null}])",
       {},
       1},
      {"", Error::UnexpectedEndOfInput},
      {"null", Error::UnexpectedToken},
      {"{}", Error::UnexpectedToken},
      {"[", Error::UnexpectedEndOfInput},
      {"[null]", Error::UnexpectedToken},
      {"[[]]", Error::UnexpectedToken},
      {R"([{"name":"a","name":"b"}])", Error::DuplicateField},
      {R"([{"Name":"a"}])", Error::UnknownField},
      {R"([{"comment":"a"}])", Error::UnknownField},
      {"[] x", Error::SyntaxError},
      {"[][]", Error::SyntaxError},
      {"\xEF\xBB\xBF[]", Error::SyntaxError},
      {R"([{"key":"A"}])", Error::InvalidEnumTag},
      {R"([{"modifiers":"cmd"}])", Error::UnexpectedToken},
      {R"([{"modifiers":["Cmd"]}])", Error::InvalidEnumTag},
      // multi-tap
      {R"([{"multitap":{"items":[]}}])", {}, 1},
      {R"([{"multitap":{}}])", Error::MissingField},
      {R"([{"multitap":{"items":null}}])", Error::UnexpectedToken},
      {R"([{"multitap":{"items":{}}}])", Error::UnexpectedToken},
      {R"([{"multitap":{"items":[],"items":[]}}])", Error::DuplicateField},
      {R"([{"multitap":{"items":[{"name":"Reverse"}]}}])", {}, 1},
      {R"([{"multitap":{"items":[{}]}}])", Error::MissingField},
      {R"([{"multitap":{"items":[{"name":null,"command":{"config":"Reload"}}]}}])", {}, 1},
      {R"([{"multitap":{"items":[{"name":"a","root_menu":null}]}}])", Error::UnexpectedToken},
      {R"([{"multitap":{"items":[{"name":"a","render":"true"}]}}])", Error::UnexpectedToken},
      {R"([{"multitap":{"items":[{"name":"a","command":{"config":"Reload","x":1}}]}}])", Error::UnexpectedToken},
      {R"([{"multitap":{"items":[{"name":"a","command":{"ucs":{"x":1}}}]}}])", Error::UnknownField},
      // applications
      {R"([{"apps":["Protools",3]}])", {}, 1},
      {R"([{"apps":[]}])", {}, 1},
      {R"([{"apps":"Protools"}])", Error::UnexpectedToken},
      {R"([{"apps":["protools"]}])", Error::InvalidEnumTag},
      {R"([{"apps":[9]}])", Error::InvalidEnumTag},
      // MIDI
      {R"([{"midi":{"msg":"NoteOn","note":60}}])", {}, 1},
      {R"([{"midi":{"msg":"NoteOn"}}])", Error::MissingField},
      {R"([{"midi":{"note":60}}])", Error::MissingField},
      {R"([{"midi":{"msg":"NoteOn","note":300}}])", Error::Overflow},
      {R"([{"midi":{"msg":"NoteOn","note":60.5}}])", Error::InvalidNumber},
      {R"([{"midi":{"msg":"noteon","note":60}}])", Error::InvalidEnumTag},
      {R"([{"midi":{"msg":3,"note":60}}])", Error::InvalidEnumTag},
      {R"([{"midi":{"msg":"CC","note":1,"channel":20,"velocity":null,"device":null}}])", {}, 1},
      {R"([{"midi":{"msg":"CC","note":1,"device":7}}])", Error::UnexpectedToken},
  };
  // A rejected document must fail with exactly that error; for an accepted one only the row count
  // is checked.
  for (const auto& c : cases) {
    const auto r = read_hotkeys(c.doc, file_policy);
    if (c.error) {
      EXPECT_EQ(r, fail(*c.error)) << c.doc;
    } else {
      ASSERT_TRUE(r) << c.doc << ": " << error_name(r.error());
      EXPECT_EQ(r->size(), c.count) << c.doc;
    }
  }
}

// Reads three rows through the overload without a policy argument and checks each field's value.
// This includes what numbers and texts stand for in enum fields and what an omitted field holds.
TEST(JsonBindingReading, BindingFieldValues) {
  auto r = read_hotkeys(R"([
    {"name": "Tap", "key": "5", "modifiers": ["cmd", 8], "apps": ["Protools", 3],
     "multitap": {"items": [{"name": "Reverse"}, {"name": null, "command": {"config": "Reload"}}]}},
    {"midi": {"msg": 1, "note": "60"}, "window": "Edit:", "apps": []},
    {"key": 5, "command": {"ucs": {"add_underscore": true, "minimal": true}}}
  ])");
  ASSERT_TRUE(r) << error_name(r.error());
  ASSERT_EQ(r->size(), 3u);
  const Hotkey& a = (*r)[0];
  EXPECT_EQ(a.name, "Tap");
  EXPECT_EQ(a.key, event_tap::keys::Code::_5);
  // The number 8 in the modifier list names hypr, as the number 3 in apps names Rx.
  EXPECT_EQ(a.modifiers, (std::vector{event_tap::keys::Modifier::cmd, event_tap::keys::Modifier::hypr}));
  EXPECT_EQ(a.apps, (std::vector{macos::actions::App::Protools, macos::actions::App::Rx}));
  ASSERT_TRUE(a.multitap);
  ASSERT_EQ(a.multitap->items.size(), 2u);
  // The first tap item gave only its name, so root_menu defaults to AudioSuite and analyze, render
  // and close default to false.
  EXPECT_EQ(a.multitap->items[0].root_menu, "AudioSuite");
  EXPECT_FALSE(a.multitap->items[0].analyze || a.multitap->items[0].render || a.multitap->items[0].close);
  // The second item gave its name as null, so it has none, while its command is set.
  EXPECT_FALSE(a.multitap->items[1].name.has_value());
  EXPECT_TRUE(a.multitap->items[1].command.has_value());
  EXPECT_FALSE(a.command.has_value());
  const Hotkey& b = (*r)[1];
  ASSERT_TRUE(b.midi);
  // The number 1 and the text "60" read as NoteOn and note 60. Channel, velocity and device were
  // not given and stay empty.
  EXPECT_EQ(b.midi->msg, event_tap::midi::Msg::NoteOn);
  EXPECT_EQ(b.midi->note, 60);
  EXPECT_FALSE(b.midi->channel || b.midi->velocity || b.midi->device);
  EXPECT_EQ(b.apps, std::vector<macos::actions::App>{});  // empty, not absent
  EXPECT_EQ(b.window, "Edit:");
  // 5 as a number names the digit key 5 too, not key code 5.
  EXPECT_EQ((*r)[2].key, event_tap::keys::Code::_5);
}

}  // namespace
}  // namespace zimbrel::config::json
