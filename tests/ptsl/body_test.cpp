// Request bodies as the scripting service receives them: every request record and every fixed
// body, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "ptsl/body_writer.hpp"
#include "ptsl/raw_queries.hpp"
#include "ptsl/requests.hpp"

namespace {

using namespace zimbrel::ptsl;

// Keeping the Result, not just the string, lets a failed write show up as a failed assertion for
// that case instead of an exception while the table is built.
struct Case {
  const char* what;
  zimbrel::Result<std::string> body;
  std::string expected;
};

TEST(RequestBody, EveryRecordIsWrittenExactly) {
  // Equal start and end times and a name containing quotes test both the marker's shape and the
  // escaping.
  const MemoryLocation quick_marker{
      .number = 3, .name = "Verse \"2\"", .start_time = "96000", .end_time = "96000", .color_index = 4};
  // clang-format off
  const Case cases[] = {
      {"edit tool absent", write_body(EditToolRequest{}), "{}"},
      {"edit tool", write_body(EditToolRequest{ETool::GrabberObject}), R"({"edit_tool":"ETool_GrabberObject"})"},
      {"edit mode absent", write_body(EditModeRequest{}), "{}"},
      {"edit mode", write_body(EditModeRequest{EMode::SpotSnapToGridRelative}),
       R"({"edit_mode":"EMode_SpotSnapToGridRelative"})"},
      {"automation", write_body(AutomationDataRequest{ADOptions::ClipGain}),
       R"({"automation_data_option":"ADOptions_ClipGain"})"},
      {"fade preset, escapes", write_body(FadePresetRequest{"Fade \"A\"\\\t\x01\x1f é", true}),
       R"({"fade_preset_name":"Fade \"A\"\\\t\u0001\u001f é","auto_adjust_bounds":true})"},
      {"solo by names", write_body(TrackSoloRequest{.track_names = {{"Dia 1", "FX"}}, .enabled = true}),
       R"({"track_names":["Dia 1","FX"],"enabled":true})"},
      {"solo, empty list", write_body(TrackSoloRequest{.track_ids = std::vector<std::string>{}, .enabled = false}),
       R"({"track_ids":[],"enabled":false})"},
      {"solo, nothing", write_body(TrackSoloRequest{}), "{}"},
      {"height", write_body(TrackHeightRequest{.track_ids = {{"t1"}}, .height = THeight::FitToWindow}),
       R"({"track_ids":["t1"],"height":"THeight_FitToWindow"})"},
      {"selection, all fields",
       write_body(TimelineSelection{.play_start_marker_time = "1", .in_time = "2", .out_time = "3",
                                    .pre_roll_start_time = "4", .post_roll_stop_time = "5",
                                    .pre_roll_enabled = TBool::False, .post_roll_enabled = TBool::True,
                                    .update_video_to = TUVideo::In, .propagate_to_satellites = TBool::None,
                                    .location_type = TLType::Samples}),
       R"({"play_start_marker_time":"1","in_time":"2","out_time":"3","pre_roll_start_time":"4",)"
       R"("post_roll_stop_time":"5","pre_roll_enabled":"TBool_False","post_roll_enabled":"TBool_True",)"
       R"("update_video_to":"TUVideo_In","propagate_to_satellites":"TBool_None","location_type":"TLType_Samples"})"},
      {"selection, location type last",
       write_body(TimelineSelection{.in_time = "01:00:00:00", .out_time = "01:00:01:00",
                                    .location_type = TLType::TimeCode}),
       R"({"in_time":"01:00:00:00","out_time":"01:00:01:00","location_type":"TLType_TimeCode"})"},
      {"selection, no times", write_body(TimelineSelection{}), R"({"location_type":"TLType_Unknown"})"},
      {"selection query", write_body(TimelineSelectionQuery{.location_type = TLType::TimeCode}),
       R"({"location_type":"TLType_TimeCode"})"},
      {"selection query, time scale",
       write_body(TimelineSelectionQuery{.time_scale = TOOptions::FeetFrames, .location_type = TLType::FeetFrames}),
       R"({"time_scale":"TOOptions_FeetFrames","location_type":"TLType_FeetFrames"})"},
      {"save as", write_body(SaveSessionAsRequest{"Reel 1 v2", "/Volumes/Media/Reel 1"}),
       R"({"session_name":"Reel 1 v2","session_location":"/Volumes/Media/Reel 1"})"},
      {"memory location", write_body(quick_marker),
       R"({"number":3,"name":"Verse \"2\"","start_time":"96000","end_time":"96000",)"
       R"("time_properties":"TProperties_Marker","reference":"MLReference_FollowTrackTimebase",)"
       R"("general_properties":{"zoom_settings":false,"pre_post_roll_times":false,"track_visibility":false,)"
       R"("track_heights":false,"group_enables":false,"window_configuration":false,)"
       R"("window_configuration_index":1,"venue_snapshot_index":1},)"
       R"("comments":"","color_index":4,"location":"MarkerLocation_MainRuler"})"},
      {"memory location, no name", write_body(MemoryLocation{.number = 4294967295, .color_index = -1}),
       R"({"number":4294967295,"start_time":"","end_time":"",)"
       R"("time_properties":"TProperties_Marker","reference":"MLReference_FollowTrackTimebase",)"
       R"("general_properties":{"zoom_settings":false,"pre_post_roll_times":false,"track_visibility":false,)"
       R"("track_heights":false,"group_enables":false,"window_configuration":false,)"
       R"("window_configuration_index":1,"venue_snapshot_index":1},)"
       R"("comments":"","color_index":-1,"location":"MarkerLocation_MainRuler"})"},
      {"paste special", write_body(PasteSpecialRequest{}),
       R"({"paste_special_option":"PSOptions_RepeatToFillSelection"})"},
      {"go to memory location", write_body(GotoMemoryLocationRequest{17}), R"({"number":17})"},
      {"no fields", write_body(Empty{}), "{}"},
      {"track list", track_list_body(),
       R"({"track_filter_list":[{"filter":"TLFilter_All","is_inverted":false}],"pagination_request":{"limit":0,"offset":0}})"},
      {"memory locations", memory_locations_body(), "{}"},
      {"selection in samples", selection_in_samples_body(), R"({"location_type":"TLType_Samples"})"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Asserting first stops the case before the empty Result would be dereferenced.
    ASSERT_TRUE(c.body.has_value()) << c.what;
    EXPECT_EQ(*c.body, c.expected) << c.what;
  }
  // A second call gives 113 bytes, which is the length of the expected track list text above, so
  // repeated calls produce the same body.
  EXPECT_EQ(track_list_body()->size(), 113u);
}

}  // namespace
