// Marker navigation against a fake scripting service holding a fixture of memory locations:
// the selection in samples is 096000 to 144000, and the markers lie around, at and inside it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>

#include "protools/fake_service.hpp"
#include "protools/markers.hpp"

namespace {

using namespace zimbrel;
using protools::markers::Goto;
using D = Goto::Direction;

// The body of the selection request that ends a navigation.
std::string set_body(const char* play, const char* in, const char* out, const char* pre, const char* post) {
  return fmt::format(
      "81 {{\"play_start_marker_time\":\"{}\",\"in_time\":\"{}\",\"out_time\":\"{}\",\"pre_roll_start_time\":\"{}\","
      "\"post_roll_stop_time\":\"{}\",\"pre_roll_enabled\":\"TBool_False\",\"post_roll_enabled\":\"TBool_False\","
      "\"update_video_to\":\"TUVideo_In\",\"propagate_to_satellites\":\"TBool_False\","
      "\"location_type\":\"TLType_Samples\"}}\n",
      play, in, out, pre, post);
}

const std::string queries = "82 {\"location_type\":\"TLType_Samples\"}\n69 {}\n";

TEST(MarkerNavigation, OverTheFixture) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  // The command's parts, made into a Goto for each case: an array of records holding a
  // std::optional<std::string> makes g++ 12 warn, wrongly, that their destruction may read an
  // uninitialised flag (-Wmaybe-uninitialized).
  struct Case {
    Goto::Direction direction;
    const char* ruler;  // none when null
    bool select;
    const char* locations;  // a fixture file, or the reply itself when it starts with "{"
    std::string expected;   // the last request
  };
  // Before the selection: 48000 (30000 on ruler "bg", 1_000 on "BG"); after: 190000 ("BG"),
  // 200000 twice. At its edges (96000, 144000) and inside (120000): not counted.
  // clang-format off
  const Case cases[] = {
      {D::Next, nullptr, false, "memory_locations.json", set_body("190000", "190000", "190000", "190000", "190000")},
      {D::Next, nullptr, true, "memory_locations.json", set_body("190000", "096000", "190000", "096000", "190000")},
      {D::Prev, nullptr, false, "memory_locations.json", set_body("48000", "48000", "48000", "48000", "48000")},
      {D::Prev, nullptr, true, "memory_locations.json", set_body("48000", "48000", "144000", "48000", "144000")},
      {D::Between, nullptr, false, "memory_locations.json", set_body("48000", "48000", "190000", "48000", "190000")},
      {D::Between, nullptr, true, "memory_locations.json", set_body("48000", "48000", "190000", "48000", "190000")},
      {D::Between, "BG", false, "memory_locations.json", set_body("1000", "1000", "190000", "1000", "190000")},
      {D::Between, "bg", false, "memory_locations.json", set_body("30000", "30000", "144000", "30000", "144000")},
      {D::Next, "Dialogue", false, "memory_locations.json", set_body("144000", "144000", "144000", "144000", "144000")},
      // No memory locations: the selection's own edges, as numbers.
      {D::Next, nullptr, false, R"({"memory_locations":[]})", set_body("144000", "144000", "144000", "144000", "144000")},
      {D::Prev, nullptr, false, R"({"memory_locations":[]})", set_body("96000", "96000", "96000", "96000", "96000")},
      {D::Between, nullptr, false, R"({})", set_body("96000", "96000", "144000", "96000", "144000")},
      // Equal starts give the same position.
      {D::Next, nullptr, false, R"({"memory_locations":[{"start_time":"150000"},{"start_time":"150000"}]})",
       set_body("150000", "150000", "150000", "150000", "150000")},
      // Without a ruler, a location without "track_name" counts; with one, it does not.
      {D::Prev, nullptr, false, R"({"memory_locations":[{"start_time":"100"}]})",
       set_body("100", "100", "100", "100", "100")},
      {D::Prev, "", false, R"({"memory_locations":[{"start_time":"100"}]})",
       set_body("96000", "96000", "96000", "96000", "96000")},
      {D::Prev, "", false, R"({"memory_locations":[{"start_time":"100","track_name":""}]})",
       set_body("100", "100", "100", "100", "100")},
  };
  // clang-format on
  for (const auto& c : cases) {
    service.reset();
    service.reply_file(82, "selection_samples.json");
    if (c.locations[0] == '{')
      service.reply(69, c.locations);
    else
      service.reply_file(69, c.locations);
    const Goto go{c.direction, c.ruler ? std::optional<std::string>(c.ruler) : std::nullopt, c.select};
    auto st = protools::markers::execute(go);
    const std::string what = std::string(c.locations) + " " + std::to_string(static_cast<int>(c.direction)) +
                             " ruler=" + (c.ruler ? c.ruler : "-") + " select=" + std::to_string(c.select);
    ASSERT_TRUE(st.has_value()) << what << ": " << error_name(st.error());
    EXPECT_EQ(service.bodies(), queries + c.expected) << what;
  }
}

TEST(MarkerNavigation, SelectionReplies) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  struct Case {
    const char* selection;  // the reply to 82; nullptr: an error reply
    const char* expected;   // "ok" or the error's name
    const char* commands;
  };
  // clang-format off
  const Case cases[] = {
      {R"({"out_time":"144000"})", "ok", "82"},                    // nothing to do
      {R"({"in_time":"96000"})", "ok", "82"},
      {R"({"in_time":"","out_time":"144000"})", "ok", "82"},
      {R"({"in_time":96000,"out_time":"144000"})", "ok", "82"},    // a number is no text
      {R"({"in_time":"96000","out_time":""})", "InvalidCharacter", "82"},
      {R"({"in_time":"-1","out_time":"144000"})", "InvalidCharacter", "82"},
      {R"({"in_time":"x96000","out_time":"144000"})", "InvalidCharacter", "82"},
      {R"({"in_time":"18446744073709551616","out_time":"144000"})", "Overflow", "82"},
      {R"({"in_time":"+96_000","out_time":"18446744073709551615"})", "ok", "82 69 81"},
      {nullptr, "SendFailed", "82 82"},
  };
  // clang-format on
  for (const auto& c : cases) {
    service.reset();
    if (c.selection)
      service.reply(82, c.selection);
    else
      service.refuse(82);
    service.reply_file(69, "memory_locations.json");
    auto st = protools::markers::execute(Goto{});
    EXPECT_EQ(st ? std::string("ok") : std::string(error_name(st.error())), c.expected) << c.selection;
    EXPECT_EQ(service.commands(), c.commands) << c.selection;
  }
}

TEST(MarkerNavigation, RefusedMemoryLocations) {
  test::FakeService service;
  ASSERT_TRUE(service.running());
  service.reply_file(82, "selection_samples.json");
  service.refuse(69);
  auto st = protools::markers::execute(Goto{D::Between, {}, false});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(error_name(st.error()), "SendFailed");
  EXPECT_EQ(service.commands(), "82 69 69");
}

}  // namespace
