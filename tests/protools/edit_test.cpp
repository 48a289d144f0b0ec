// The edit commands against the built-in machine and a fake scripting service: the requests
// in order with their exact bodies, the keys and menu items pressed, and errors passed up
// with the steps before them done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protools/commands_fixture.hpp"
#include "protools/edit.hpp"
#include "support/stderr_capture.hpp"

namespace zimbrel::test {
namespace {

using namespace protools::edit;
using A = BetweenMarkers::Action;
using ::testing::ElementsAreArray;

const std::string tc_query = "82 {\"location_type\":\"TLType_TimeCode\"}\n";
const std::string get_sel = "38 {}\n" + tc_query;

// The marker search on ruler "BG" of the memory-location fixture: 1000 to 190000 samples.
const std::string between_bg =
    "82 {\"location_type\":\"TLType_Samples\"}\n69 {}\n"
    "81 {\"play_start_marker_time\":\"1000\",\"in_time\":\"1000\",\"out_time\":\"190000\","
    "\"pre_roll_start_time\":\"1000\",\"post_roll_stop_time\":\"190000\",\"pre_roll_enabled\":\"TBool_False\","
    "\"post_roll_enabled\":\"TBool_False\",\"update_video_to\":\"TUVideo_In\","
    "\"propagate_to_satellites\":\"TBool_False\",\"location_type\":\"TLType_Samples\"}\n";

std::vector<std::string> trim_clip(std::initializer_list<const char*> items) {
  std::vector<std::string> out;
  for (const char* i : items) out.push_back(std::string("menu.press com.avid.ProTools Edit>Trim Clip>") + i);
  return out;
}

// The commands without fields, by their tag.
template <std::size_t I>
Commands tag() {
  Commands c;
  c.value.template emplace<I>();
  return c;
}
using describe::tag_index;
const Commands trim_to_selection_ = tag<tag_index<Commands>("trim_to_selection")>(),
               clip_reset_ = tag<tag_index<Commands>("clip_reset")>(),
               clear_heal_ = tag<tag_index<Commands>("clear_heal")>();

class EditCommands : public ProToolsCommands {
 protected:
  // The replies a marker-bounded command reads: the selection in time code, in samples (for
  // the marker search) and in time code again, and the memory locations.
  void between_replies() {
    service.reply_file(38, "timecode_rate.json", true);
    service.reply_file(82, "selection_timecode.json");
    service.reply_file(82, "selection_samples.json");
    service.reply_file(82, "selection_timecode.json");
    service.reply_file(69, "memory_locations.json");
  }
  Status quiet(const Commands& c) {
    StderrCapture err;
    return run(c);
  }
};

TEST_F(EditCommands, BetweenMarkersWithDefaults) {
  // Read, search between the "BG" markers, read again, snap and widen by one frame (narrow
  // for Clear), then the action.
  const std::string grown = set_sel("00:59:59:29", "01:00:10:01");
  const std::string shrunk = set_sel("01:00:00:01", "01:00:09:29");
  struct Case {
    A action;
    std::string requests;  // after the search and the second read
    std::vector<std::string> effects;
  };
  const Case cases[] = {
      {A::Copy, grown + "21 {}\n" + set_sel("01:00:00:00", "01:00:10:00") + fade("BG Default"), {}},
      {A::Paste,
       grown + "27 {\"paste_special_option\":\"PSOptions_RepeatToFillSelection\"}\n" + fade("BG Default"),
       {}},
      {A::Trim, grown + fade("BG Default"),
       trim_clip({"To Selection", "To Fill Selection", "Start to Fill Selection", "End to Fill Selection"})},
      {A::TrimStart, grown + fade("BG Default"), trim_clip({"Start to Fill Selection"})},
      {A::TrimEnd, grown + fade("BG Default"), trim_clip({"End to Fill Selection"})},
      // The cleared span is a frame inside each marker; each fade spans two frames across one.
      {A::Clear,
       shrunk + "23 {}\n" + span("00:59:59:29", "01:00:00:01") + fade("BG Default") +
           span("01:00:09:29", "01:00:10:01") + fade("BG Default") + span("01:00:09:29", "01:00:10:01"),
       {}},
  };
  for (const auto& c : cases) {
    service.reset();
    desk.mark();
    between_replies();
    auto st = quiet(Commands{BetweenMarkers{.command = c.action}});
    ASSERT_TRUE(st.has_value()) << static_cast<int>(c.action) << ": " << error_name(st.error());
    EXPECT_EQ(service.bodies(), get_sel + between_bg + get_sel + c.requests) << static_cast<int>(c.action);
    EXPECT_THAT(effects(), ElementsAreArray(c.effects)) << static_cast<int>(c.action);
  }
}

TEST_F(EditCommands, BetweenMarkersWithoutSnapOrAdjustmentLeavesTheSearchedSpan) {
  between_replies();
  auto st = quiet(
      Commands{BetweenMarkers{.snap_to_grid = false, .adjust_selection = 0, .preset = "Short", .command = A::Copy}});
  ASSERT_TRUE(st.has_value()) << error_name(st.error());
  EXPECT_EQ(service.bodies(),
            get_sel + between_bg + get_sel + "21 {}\n" + set_sel("01:00:00:00", "01:00:10:00") + fade("Short"));
}

TEST_F(EditCommands, KeyAndMenuCommands) {
  struct Case {
    Commands command;
    std::string requests;
    std::vector<std::string> effects;
  };
  const Case cases[] = {
      {{Conform::Insert},
       "",
       concat({key(122), key(122, 0x100000), key(122), key(14, 0x120000), key(118), key(122, 0x100000)})},
      {{Conform::Delete}, "", concat({key(122), key(122, 0x100000), key(122), key(51), key(118), key(122, 0x100000)})},
      {trim_to_selection_, "",
       trim_clip({"To Selection", "To Fill Selection", "Start to Fill Selection", "End to Fill Selection"})},
      {clip_reset_,
       "26 {\"automation_data_option\":\"ADOptions_ClipGain\"}\n"
       "26 {\"automation_data_option\":\"ADOptions_ClipEffects\"}\n",
       {"menu.press com.avid.ProTools Edit>Fades>Delete"}},
      {{HoverMode{.key = event_tap::keys::Code::r}},
       "",
       concat({{"mouse.post left_down x=720 y=450 flags=0x0", "mouse.post left_up x=720 y=450 flags=0x0"}, key(15)})},
  };
  for (const auto& c : cases) {
    service.reset();
    desk.mark();
    auto st = quiet(c.command);
    ASSERT_TRUE(st.has_value()) << describe::tag_name(c.command) << ": " << error_name(st.error());
    EXPECT_EQ(service.bodies(), c.requests) << describe::tag_name(c.command);
    EXPECT_THAT(effects(), ElementsAreArray(c.effects)) << describe::tag_name(c.command);
  }
}

TEST_F(EditCommands, ClearHealWidensTheClearedSpanByAFrameThenHeals) {
  timecode_selection();
  ASSERT_TRUE(quiet(clear_heal_).has_value());
  EXPECT_EQ(service.bodies(), get_sel + "23 {}\n" + set_sel("00:59:59:29", "01:00:10:01"));
  EXPECT_THAT(effects(), ElementsAreArray(key(4, 0x100000)));

  // At the very start the widened in point stays at zero.
  service.reset();
  service.reply_file(38, "timecode_rate.json");
  service.reply(82, R"({"in_time":"00:00:00:00","out_time":"00:00:01:00"})");
  ASSERT_TRUE(quiet(clear_heal_).has_value());
  EXPECT_EQ(service.bodies(), get_sel + "23 {}\n" + set_sel("00:00:00:00", "00:00:01:01"));
}

TEST_F(EditCommands, Crossfade) {
  const std::string auto_clear = "26 {\"automation_data_option\":\"ADOptions_AllAutomation\"}\n";
  const std::string write_all = "menu.press com.avid.ProTools Edit>Automation>Write to All Enabled";
  const std::string found = set_sel("01:00:00:00", "01:00:10:00");
  const std::string grown = set_sel("00:59:59:29", "01:00:10:01");
  struct Case {
    Crossfade c;
    std::string requests;
    std::vector<std::string> effects;
  };
  const Case cases[] = {
      {Crossfade{}, get_sel + fade("Velt Default") + auto_clear + found, {write_all}},
      {Crossfade{.snap_to_grid = true, .adjust_selection = 1.0f, .fill_selection = true},
       get_sel + grown + fade("Velt Default") + auto_clear + grown,
       concat({trim_clip({"Start to Fill Selection", "End to Fill Selection"}), {write_all}})},
      {Crossfade{.fade_automation = false, .fade_preset = std::nullopt}, get_sel + fade("") + found, {}},
  };
  for (const auto& c : cases) {
    service.reset();
    desk.mark();
    timecode_selection();
    auto st = quiet(Commands{c.c});
    ASSERT_TRUE(st.has_value()) << error_name(st.error());
    EXPECT_EQ(service.bodies(), c.requests);
    EXPECT_THAT(effects(), ElementsAreArray(c.effects));
  }
}

TEST_F(EditCommands, AFailedRequestEndsTheCommandWithTheStepsBeforeItDone) {
  // Copy whose fade is refused has still copied and put the selection back.
  between_replies();
  service.refuse(7);
  auto st = quiet(Commands{BetweenMarkers{.command = A::Copy}});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::PtCommandFailed);
  EXPECT_THAT(service.commands(), ::testing::StartsWith("38 82 82 69 81 38 82 81 21 81 7"));

  // A heal whose clear is refused sets nothing and presses nothing.
  service.reset();
  desk.mark();
  timecode_selection();
  service.refuse(23);
  st = quiet(clear_heal_);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::PtCommandFailed);
  EXPECT_THAT(service.commands(), ::testing::Not(::testing::HasSubstr("81")));
  EXPECT_THAT(effects(), ::testing::IsEmpty());

  // The rate refused: the crossfade ends before anything is pressed.
  service.reset();
  service.refuse(38);
  st = quiet(Commands{Crossfade{}});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error(), Error::PtCommandFailed);
  EXPECT_THAT(effects(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace zimbrel::test
