// Reading reply bodies into reply records. Each case reads a reply and shows what was read
// by writing the record back as a request body would be written (or the error's name).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ptsl/body_writer.hpp"
#include "ptsl/replies.hpp"
#include "ptsl/reply_reader.hpp"
#include "support/outcome.hpp"

namespace {

using namespace zimbrel::ptsl;

// Reads the reply as T and turns the outcome into a single string, so every table row compares one
// text. On success the record is written back as a request body; on failure the error's name is
// used. Because of this round trip, every accepted spelling shows up in its written form: a
// current_setting read as 7, "7" or "+7" comes back as "ETool_Selector".
template <class T>
std::string read(std::string_view reply) {
  // The outcome is false on a failed read, which is the only case that takes the error branch.
  auto r = read_reply<T>(reply);
  // The error's name, as the expected column spells it, such as "error.InvalidEnumTag" or
  // "error.DuplicateField".
  if (!r) return zimbrel::test::error_text(r.error());
  // The written body is what the expected column holds for a successful read. Absent and null
  // fields are both left out, so "{}" and a body of nulls each write back as "{}".
  return *write_body(*r);
}

// One table row: a reading function already bound to a reply type, the reply text, and the text
// that reading it must give.
struct Case {
  // A plain function pointer, so rows for different reply types can share one array; each read<T>
  // instantiation converts to it.
  std::string (*read)(std::string_view);
  const char* reply;
  const char* expected;
};

// One table covers every reply type. The same input can pass for one kind of field and fail for
// another: 7.0 is refused for a value set (InvalidEnumTag) but read as 7 for an integer field.
TEST(ReplyReader, Tables) {
  // ETool settings: the full name, the number, or the number as a string. 0 is accepted as
  // ETool_Unknown, while -1, 20, a short name or a lower-case name are refused.
  constexpr auto tool = read<SettingReply<ETool>>;
  // The time-code rate, where the SSTCRate_ and STCR_ spellings are accepted for 29.97 drop-frame.
  // STCR_Fps30Drop is still refused.
  constexpr auto rate = read<SettingReply<STCRate>>;
  // The integer field takes whole numbers in any form: 7.0 gives 7, 7e1 gives 70, "-0" gives 0.
  // The 32-bit bounds are enforced: -2147483648 is read, while 2147483648 gives Overflow.
  constexpr auto height = read<TrackHeightReply>;
  constexpr auto selection = read<TimelineSelectionReply>;
  // A memory location, whose "number" refuses -1 with Overflow, and whose nested
  // general_properties record also refuses repeated keys.
  constexpr auto location = read<MemoryLocationReply>;
  // In the session path, a missing or null path or session_path gives MissingField, even inside an
  // otherwise valid record.
  constexpr auto path = read<SessionPathReply>;
  // The fade preset name keeps non-ASCII UTF-8 text as it came.
  constexpr auto fade = read<FadePresetReply>;
  // clang-format off
  const Case cases[] = {
      // Value sets: the full name, the number, or the number as a string.
      {tool, R"({"current_setting":"ETool_Selector"})", R"({"current_setting":"ETool_Selector"})"},
      {tool, R"({"current_setting":7})", R"({"current_setting":"ETool_Selector"})"},
      {tool, R"({"current_setting":"7"})", R"({"current_setting":"ETool_Selector"})"},
      {tool, R"({"current_setting":"+7"})", R"({"current_setting":"ETool_Selector"})"},
      {tool, R"({"current_setting":0})", R"({"current_setting":"ETool_Unknown"})"},
      {tool, R"({"current_setting":7.0})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":7e0})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":"-0"})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":-0})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":20})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":-1})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":"Selector"})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":"etool_selector"})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":"99999999999999999999999"})", "error.InvalidEnumTag"},
      {tool, R"({"current_setting":true})", "error.UnexpectedToken"},
      {tool, R"({"current_setting":{}})", "error.UnexpectedToken"},
      {tool, R"({"current_setting":["ETool_Selector"]})", "error.UnexpectedToken"},
      {tool, R"({"possible_settings":[1,"ETool_Scrubber","3"]})",
       R"({"possible_settings":["ETool_ZoomNormal","ETool_Scrubber","ETool_TrimStandard"]})"},
      {tool, R"({"possible_settings":"ETool_Scrubber"})", "error.UnexpectedToken"},
      // Absent: left out or null.
      {tool, "{}", "{}"},
      {tool, R"({"current_setting":null,"possible_settings":null})", "{}"},
      // Unknown keys at every depth; repeated keys.
      {tool, R"({"x":{"current_setting":"bad","y":[{"z":null},[1,2]]},"current_setting":2,"w":"ETool_Selector"})",
       R"({"current_setting":"ETool_ZoomSingle"})"},
      {tool, R"({"current_setting":1,"current_setting":1})", "error.DuplicateField"},
      {tool, R"({"current_setting":null,"current_setting":1})", "error.DuplicateField"},
      // Not one object.
      {tool, R"([{"current_setting":1}])", "error.UnexpectedToken"},
      {tool, R"("ETool_Selector")", "error.UnexpectedToken"},
      {tool, R"({"current_setting":1} x)", "error.SyntaxError"},
      {tool, R"({"current_setting":1)", "error.UnexpectedEndOfInput"},
      {tool, "", "error.UnexpectedEndOfInput"},
      {tool, R"({"current_setting":"\ud800"})", "error.SyntaxError"},
      // The session's time-code rate, and the other spellings of 29.97 drop-frame.
      {rate, R"({"current_setting":15})", R"({"current_setting":"STCRate_Fps100"})"},
      {rate, R"({"current_setting":"STCRate_Fps100"})", R"({"current_setting":"STCRate_Fps100"})"},
      {rate, R"({"current_setting":"STCRate_Fps2997Drop"})", R"({"current_setting":"STCRate_Fps2997Drop"})"},
      {rate, R"({"current_setting":"SSTCRate_Fps2997Drop"})", R"({"current_setting":"STCRate_Fps2997Drop"})"},
      {rate, R"({"current_setting":"STCR_Fps2997Drop"})", R"({"current_setting":"STCRate_Fps2997Drop"})"},
      {rate, R"({"current_setting":5})", R"({"current_setting":"STCRate_Fps2997Drop"})"},
      {rate, R"({"current_setting":"STCR_Fps30Drop"})", "error.InvalidEnumTag"},
      // Integers: whole numbers in any form, strings holding them.
      {height, R"({"success_count":7})", R"({"success_count":7})"},
      {height, R"({"success_count":7.0})", R"({"success_count":7})"},
      {height, R"({"success_count":"7"})", R"({"success_count":7})"},
      {height, R"({"success_count":7e1})", R"({"success_count":70})"},
      {height, R"({"success_count":"-0"})", R"({"success_count":0})"},
      {height, R"({"success_count":-2147483648})", R"({"success_count":-2147483648})"},
      {height, R"({"success_count":2147483648})", "error.Overflow"},
      {height, R"({"success_count":7.5})", "error.InvalidNumber"},
      {height, R"({"success_count":"seven"})", "error.InvalidCharacter"},
      {height, R"({"success_count":false})", "error.UnexpectedToken"},
      // Strings and booleans.
      {selection, R"({"in_time":"01:00\u003a00:00","out_time":"\"x\"","pre_roll_enabled":false})",
       R"({"in_time":"01:00:00:00","out_time":"\"x\"","pre_roll_enabled":false})"},
      {selection, R"({"pre_roll_enabled":"TBool_False"})", "error.UnexpectedToken"},
      {selection, R"({"in_time":7})", "error.UnexpectedToken"},
      {selection, R"({"in_time":["a"]})", "error.UnexpectedToken"},
      {fade, R"({"fade_preset_name":"Långsam"})", R"({"fade_preset_name":"Långsam"})"},
      // Memory locations: value sets by number, a nested record.
      {location, R"({"time_properties":3,"location":2,"reference":"MLReference_Absolute"})",
       R"({"time_properties":"TProperties_None","reference":"MLReference_Absolute","location":"MarkerLocation_Track"})"},
      {location, R"({"time_properties":"TProperties_Marker","number":"12","extra":{"number":1}})",
       R"({"number":12,"time_properties":"TProperties_Marker"})"},
      {location, R"({"general_properties":{"zoom_settings":true,"window_configuration_index":"2","new":[]}})",
       R"({"general_properties":{"zoom_settings":true,"window_configuration_index":2}})"},
      {location, R"({"general_properties":{"zoom_settings":true,"zoom_settings":false}})", "error.DuplicateField"},
      {location, R"({"number":-1})", "error.Overflow"},
      {location, R"({"location":4})", "error.InvalidEnumTag"},
      // The session path: `path` and `session_path` are required.
      {path, R"({"session_path":{"file_id":"f1","path":"/Sessions/Reel 1.ptx","info":{"is_online":true}}})",
       R"({"session_path":{"file_id":"f1","path":"/Sessions/Reel 1.ptx","info":{"is_online":true}}})"},
      {path, R"({"session_path":{"file_id":"f1"}})", "error.MissingField"},
      {path, R"({"session_path":{"path":null}})", "error.MissingField"},
      {path, R"({"session_path":null})", "error.MissingField"},
      {path, "{}", "error.MissingField"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(c.read(c.reply), c.expected) << c.reply;
}

}  // namespace
