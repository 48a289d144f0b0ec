// The track and marker commands against the built-in machine and a fake scripting service.
// The track list (fixture "track_list_mixed.json"), in order:
//   Dia 1        selected, not soloed           Medium
//   Dia 2        selected, soloed               Micro
//   FX "loud" \ 1  not selected, soloed         Small   (its name escaped in the reply)
//   BG hidden    hidden, not selected, soloed   Large
//   BG Folder    folder, selected, not soloed   Small
//   Music Folder folder, selected               Mini
//   (no name)    selected                       Medium
//   No id        not selected
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protools/commands_fixture.hpp"
#include "protools/marker_commands.hpp"
#include "protools/track.hpp"
#include "protools/track_list.hpp"
#include "ptsl/raw_queries.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Track = protools::protools::Track;
using protools::markers::QuickMarker;

const std::string link_press = "menu.press com.avid.ProTools Options>Link Track and Edit Selection";

class TrackCommands : public ProToolsCommands {
 protected:
  std::string list_request() { return "3 " + *ptsl::track_list_body() + "\n"; }
};

TEST_F(TrackCommands, SoloAndMinimizeOverTheTrackList) {
  const std::string fit = "key.post pid=501 code=27 flags=0x1c0000";
  struct Case {
    Track command;
    std::string requests;  // after the track list
    std::vector<std::string> effects;
  };
  const Case cases[] = {
      // Selected and unsoloed are soloed, unselected soloed (hidden too) unsoloed; the name
      // read from the reply is written escaped once.
      {{Track::Solo::Selected},
       "86 {\"track_names\":[\"Dia 1\",\"BG Folder\",\"Music Folder\"],\"enabled\":true}\n"
       "86 {\"track_names\":[\"FX \\\"loud\\\" \\\\ 1\",\"BG hidden\"],\"enabled\":false}\n",
       {link_press}},
      {{Track::Solo::Clear},
       "86 {\"track_names\":[\"Dia 1\",\"Dia 2\",\"FX \\\"loud\\\" \\\\ 1\",\"BG hidden\",\"BG Folder\","
       "\"Music Folder\",\"No id\"],\"enabled\":false}\n",
       {link_press}},
      // Hidden tracks and those already at their smallest are left; folders go to Mini.
      {{Track::Minimize::All},
       "160 {\"track_ids\":[\"{t1}\",\"{t3}\",\"{t7}\"],\"height\":\"THeight_Micro\"}\n"
       "160 {\"track_ids\":[\"{t5}\"],\"height\":\"THeight_Mini\"}\n",
       {fit + " down", fit + " up"}},
      {{Track::Minimize::Selected},
       "160 {\"track_ids\":[\"{t1}\",\"{t7}\"],\"height\":\"THeight_Micro\"}\n"
       "160 {\"track_ids\":[\"{t5}\"],\"height\":\"THeight_Mini\"}\n",
       {fit + " down", fit + " up"}},
  };
  for (const auto& c : cases) {
    InstalledDesktop fresh;  // the link item unchecked again
    service.reset();
    service.reply_file(3, "track_list_mixed.json");
    auto st = protools::track::run(c.command);
    ASSERT_TRUE(st.has_value()) << c.command.value.index() << ": " << error_name(st.error());
    EXPECT_EQ(service.bodies(), list_request() + c.requests);
    std::vector<std::string> effects;
    for (auto& line : fresh.lines())
      if (line.starts_with("menu.press") || line.starts_with("key.post")) effects.push_back(line);
    EXPECT_THAT(effects, ElementsAreArray(c.effects));
  }
  platform::install(desk.sim().ports());
}

TEST_F(TrackCommands, NothingToChangeSendsNothingMore) {
  struct Case {
    Track command;
    const char* list;
  };
  const Case cases[] = {
      // Every selected track soloed already, no other soloed.
      {{Track::Solo::Selected},
       R"({"track_list":[{"name":"A","is_selected":"TAState_Set","is_soloed":true},{"name":"B","is_soloed":false}]})"},
      {{Track::Solo::Clear}, R"({"track_list":[]})"},
      {{Track::Minimize::Selected}, R"({"track_list":[{"name":"A","id":"1","is_selected":"TAState_None"}]})"},
  };
  for (const auto& c : cases) {
    service.reset();
    service.reply(3, c.list);
    ASSERT_TRUE(protools::track::run(c.command).has_value()) << c.list;
    EXPECT_EQ(service.bodies(), list_request()) << c.list;
  }
}

TEST_F(TrackCommands, TheLinkItemIsPressedOnlyWhenUnchecked) {
  service.reply(3, R"({"track_list":[]})", true);
  ASSERT_TRUE(protools::track::solo(Track::Solo::Clear).has_value());
  ASSERT_TRUE(protools::track::solo(Track::Solo::Clear).has_value());
  EXPECT_THAT(effects(), ElementsAre(link_press));
}

TEST_F(TrackCommands, ErrorsArePassedUp) {
  StderrCapture err;
  // The list refused: SendFailed, nothing else sent.
  service.refuse(3);
  auto st = protools::track::solo(Track::Solo::Selected);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::SendFailed);
  EXPECT_THAT(service.commands(), ::testing::Not(::testing::HasSubstr("86")));

  // The unsolo refused after the solo went: the solo stays sent.
  service.reset();
  service.reply_file(3, "track_list_mixed.json");
  service.reply(86, "{}");
  service.refuse(86);
  st = protools::track::solo(Track::Solo::Selected);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::PtCommandFailed);

  // A height refused: no key press.
  service.reset();
  desk.mark();
  service.reply_file(3, "track_list_mixed.json");
  service.refuse(160);
  st = protools::track::minimize(Track::Minimize::All);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::PtCommandFailed);
  EXPECT_THAT(effects(), IsEmpty());
}

TEST(TrackList, FactsFromEachTrackObject) {
  struct Case {
    const char* object;
    std::optional<std::string> name;
    bool selected, hidden, folder, soloed;
  };
  // clang-format off
  const Case cases[] = {
      // Escapes decoded once; the raw scanners would have stopped at the first escaped quote.
      {R"({"name":"A \"b\" \\ c\u00e9"})", "A \"b\" \\ c\u00e9", false, false, false, false},
      {"{\"name\":\"x\",\"is_selected\":\"SetExplicitly\",\"is_soloed\":\n\t true}", "x", true, false, false, true},
      {R"({"name":"x","is_selected":"TAState_None","is_soloed":"true"})", "x", false, false, false, false},
      {R"({"name":"x","is_hidden":"TAState_SetImplicitly","type":"TT_RoutingFolder"})", "x", false, true, true, false},
      {R"({"name":null,"is_hidden":"Set","type":"folder"})", std::nullopt, false, false, false, false},
      // "parent_folder_name" is not "name".
      {R"({"parent_folder_name":"F"})", std::nullopt, false, false, false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto list = protools::tracks::parse(std::string(R"({"track_list":[)") + c.object + "]}");
    ASSERT_TRUE(list.has_value()) << c.object;
    ASSERT_EQ(list->size(), 1u) << c.object;
    const auto& t = list->front();
    EXPECT_EQ(t.name, c.name) << c.object;
    EXPECT_EQ(t.selected, c.selected) << c.object;
    EXPECT_EQ(t.hidden, c.hidden) << c.object;
    EXPECT_EQ(t.folder, c.folder) << c.object;
    EXPECT_EQ(t.soloed, c.soloed) << c.object;
  }
}

TEST_F(TrackCommands, ANameThatIsNotWellFormedEndsTheCommandBeforeAnySolo) {
  service.reply(3, R"({"track_list":[{"name":"ok","is_selected":"TAState_Set"},{"name":"bad \q"}]})");
  auto st = protools::track::solo(Track::Solo::Selected);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::SyntaxError);
  EXPECT_EQ(service.commands(), "3");
}

// The memory location a quick marker makes over the selection of the fixture.
std::string marker(std::uint32_t number, const std::string& quoted_name, int color) {
  return fmt::format(
      "68 {{\"number\":{},\"name\":{},\"start_time\":\"01:00:00:00\",\"end_time\":\"01:00:10:00\","
      "\"time_properties\":\"TProperties_Marker\",\"reference\":\"MLReference_FollowTrackTimebase\","
      "\"general_properties\":{{\"zoom_settings\":false,\"pre_post_roll_times\":false,\"track_visibility\":false,"
      "\"track_heights\":false,\"group_enables\":false,\"window_configuration\":false,"
      "\"window_configuration_index\":1,\"venue_snapshot_index\":1}},\"comments\":\"\",\"color_index\":{},"
      "\"location\":\"MarkerLocation_MainRuler\"}}\n",
      number, quoted_name, color);
}

const std::string tc_query = "82 {\"location_type\":\"TLType_TimeCode\"}\n";

TEST_F(ProToolsCommands, QuickMarkers) {
  using Act = QuickMarker::Action;
  using protools::markers::Color;
  struct Case {
    QuickMarker q;
    std::string requests;
  };
  const Case cases[] = {
      {{.number = 3}, "84 {\"number\":31003}\n"},
      {{.number = 4294967295u, .offset = 0}, "84 {\"number\":4294967295}\n"},
      {{.color = Color::green, .action = Act::Set}, tc_query + marker(31000, "\"QUICKMARKER 0\"", 10)},
      // The name given is used as it is; the default name carries the number without the offset.
      {{.number = 3, .name = "Reel \"2\"", .color = Color::darkpurple, .action = Act::Set, .offset = 10},
       tc_query + marker(13, "\"Reel \\\"2\\\"\"", 1)},
      {{.number = 3, .color = Color::black, .action = Act::Set}, tc_query + marker(31003, "\"QUICKMARKER 3\"", 16)},
  };
  for (const auto& c : cases) {
    service.reset();
    service.reply_file(82, "selection_timecode.json");
    auto st = protools::markers::quickmarker(c.q);
    ASSERT_TRUE(st.has_value()) << c.q.number << ": " << error_name(st.error());
    EXPECT_EQ(service.bodies(), c.requests) << c.q.number;
  }
}

TEST_F(ProToolsCommands, QuickMarkerErrors) {
  using Act = QuickMarker::Action;
  struct Case {
    QuickMarker q;
    const char* selection;  // the reply to the selection query, or nullptr
    Error error;
    const char* sent;
  };
  const Case cases[] = {
      // Past 32 bits: nothing is sent.
      {{.number = 1, .offset = 4294967295u}, nullptr, Error::Overflow, ""},
      {{.number = 4294967295u, .action = Act::Set, .offset = 1}, nullptr, Error::Overflow, ""},
      {{.action = Act::Set}, R"({"in_time":"01:00:00:00"})", Error::MissingField, "82"},
      {{.action = Act::Set}, R"({"out_time":"01:00:00:00"})", Error::MissingField, "82"},
  };
  for (const auto& c : cases) {
    service.reset();
    if (c.selection) service.reply(82, c.selection);
    auto st = protools::markers::quickmarker(c.q);
    ASSERT_FALSE(st.has_value()) << c.q.number;
    EXPECT_EQ(st.error(), c.error) << c.q.number;
    EXPECT_EQ(service.commands(), c.sent) << c.q.number;
  }
  // The memory location refused.
  service.reset();
  service.reply_file(82, "selection_timecode.json");
  service.refuse(68);
  StderrCapture err;
  auto st = protools::markers::quickmarker({.action = Act::Set});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::PtCommandFailed);
}

}  // namespace
}  // namespace zimbrel::test
