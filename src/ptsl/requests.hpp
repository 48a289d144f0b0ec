/*
 * Declares the request records and gives each one a `Record` specialization that names it and
 * lists its JSON keys in member order. The selection macros let request and reply records share
 * one member list, even though the types of the roll switches differ. The memory-location field
 * lists are templates over the record type, so the all-optional reply records reuse them.
 * `timeline_selection` and the defaults of the track-list records fill in the values that callers
 * do not pass.
 */
#pragma once
// The request records of the scripting service's commands. Fields are declared in the order
// the body writes them; an absent optional is left out of the body, every other field is
// always written.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ptsl/value_sets.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ptsl {

// A body without fields: "{}".
using Empty = describe::NoFields;

struct EditToolRequest {
  std::optional<ETool> edit_tool;
};

struct EditModeRequest {
  std::optional<EMode> edit_mode;
};

struct AutomationDataRequest {
  // `Unknown` is the set's first member, number 0. Because the field is not optional, a request
  // left at this default still writes it.
  ADOptions automation_data_option = ADOptions::Unknown;
};

struct FadePresetRequest {
  std::string fade_preset_name;
  // Not optional, so it is always written, as false unless set.
  bool auto_adjust_bounds = false;
};

struct TrackSoloRequest {
  // Each list is left out of the body only when absent; a present but empty list is still written.
  std::optional<std::vector<std::string>> track_names;
  std::optional<std::vector<std::string>> track_ids;
  std::optional<bool> enabled;
};

struct TrackHeightRequest {
  std::optional<std::vector<std::string>> track_names;
  std::optional<std::vector<std::string>> track_ids;
  std::optional<THeight> height;
};

// What a timeline selection holds in requests and replies alike, in the service's order: its
// times, then the two roll switches (whose value type differs between request and reply).
#define ZIMBREL_PTSL_SELECTION_TIMES(X) \
  X(play_start_marker_time) X(in_time) X(out_time) X(pre_roll_start_time) X(post_roll_stop_time)
// With `ZIMBREL_PTSL_FIELD` these lists expand to field entries that each end in a comma, so more
// fields can follow them inside a tuple's braces.
#define ZIMBREL_PTSL_SELECTION_ROLLS(X) X(pre_roll_enabled) X(post_roll_enabled)
// A member of those lists as a text member, and as a record field.
#define ZIMBREL_PTSL_TEXT_MEMBER(id) std::optional<std::string> id;
// Stringizes the member's name, so the key is always spelled exactly like the member. `R` must
// name the record in the scope where the macro expands.
#define ZIMBREL_PTSL_FIELD(id) field(#id, &R::id),

// The times are in the unit `location_type` names: time code text, or decimal samples.
struct TimelineSelection {
  // Expands to five optional string members in the macro's order, the same order in which the
  // `Record` lists them.
  ZIMBREL_PTSL_SELECTION_TIMES(ZIMBREL_PTSL_TEXT_MEMBER)
#define ZIMBREL_PTSL_TBOOL_MEMBER(id) std::optional<TBool> id;
  ZIMBREL_PTSL_SELECTION_ROLLS(ZIMBREL_PTSL_TBOOL_MEMBER)
#undef ZIMBREL_PTSL_TBOOL_MEMBER
  std::optional<TUVideo> update_video_to;
  // Optional, though `timeline_selection` always sets it.
  std::optional<TBool> propagate_to_satellites;
  // Always written, as `Unknown` unless a location type is given.
  TLType location_type = TLType::Unknown;
};

// The times of a selection request, in the unit its location type names.
struct SelectionTimes {
  // Each time moves into the matching `_time` member of `TimelineSelection`; a time left absent is
  // left out of the body.
  std::optional<std::string> play_start;
  std::optional<std::string> in;
  std::optional<std::string> out;
  std::optional<std::string> pre_roll_start;
  std::optional<std::string> post_roll_stop;
};

// A selection request as every sender makes it: pre- and post-roll off, the video at the in
// point, nothing propagated to satellites.
inline TimelineSelection timeline_selection(TLType location_type, SelectionTimes times) {
  // Designated initializers must follow declaration order, which here is the macro order of the
  // times, then the roll switches, then the rest. The times are moved out of the by-value
  // parameter.
  return TimelineSelection{
      .play_start_marker_time = std::move(times.play_start),
      .in_time = std::move(times.in),
      .out_time = std::move(times.out),
      .pre_roll_start_time = std::move(times.pre_roll_start),
      .post_roll_stop_time = std::move(times.post_roll_stop),
      .pre_roll_enabled = TBool::False,
      .post_roll_enabled = TBool::False,
      .update_video_to = TUVideo::In,
      .propagate_to_satellites = TBool::False,
      .location_type = location_type,
  };
}

struct TimelineSelectionQuery {
  // Optional and absent by default, so a query that sets only `location_type` writes just that
  // key.
  std::optional<TOOptions> time_scale;
  TLType location_type = TLType::Unknown;
};

struct SaveSessionAsRequest {
  std::string session_name;
  std::string session_location;
};

struct MemoryLocationProperties {
  // The six switches default to false and both indexes to 1; none of these is optional, so all are
  // always written.
  bool zoom_settings = false;
  bool pre_post_roll_times = false;
  bool track_visibility = false;
  bool track_heights = false;
  bool group_enables = false;
  bool window_configuration = false;
  std::int32_t window_configuration_index = 1;
  std::optional<std::string> window_configuration_name;
  std::int32_t venue_snapshot_index = 1;
  std::optional<std::string> venue_snapshot_name;
};

struct MemoryLocation {
  std::uint32_t number = 0;
  std::optional<std::string> name;
  std::string start_time;
  std::string end_time;
  // These defaults are named members other than `Unknown`, so a default-made location writes known
  // names for all three sets.
  TProperties time_properties = TProperties::Marker;
  MLReference reference = MLReference::FollowTrackTimebase;
  MemoryLocationProperties general_properties;
  std::string comments;
  std::int32_t color_index = 0;
  MarkerLocation location = MarkerLocation::MainRuler;
  std::optional<std::string> track_name;
};

struct PasteSpecialRequest {
  // `RepeatToFillSelection` is the only member of its set, so no other named value exists for this
  // field.
  PSOptions paste_special_option = PSOptions::RepeatToFillSelection;
};

struct GotoMemoryLocationRequest {
  std::uint32_t number = 0;
};

// The track list's request: every track, one page.
struct TrackFilter {
  // `All` is the only member of `TLFilter`.
  TLFilter filter = TLFilter::All;
  bool is_inverted = false;
};
struct PaginationRequest {
  std::int32_t limit = 0;
  std::int32_t offset = 0;
};
struct TrackListRequest {
  // Starts with one default filter, so a default-made request writes a one-element list rather
  // than an empty one.
  std::vector<TrackFilter> track_filter_list{TrackFilter{}};
  PaginationRequest pagination_request;
};

}  // namespace zimbrel::ptsl

namespace zimbrel::ptsl::detail {

// The fields of a memory location and of its general properties, for the request records
// and for the reply records (replies.hpp), which hold the same fields, every one optional.
template <class R>
constexpr auto memory_location_properties_fields() {
  using describe::field;
  // Each key is paired with a member pointer of `R`. The same list therefore serves both
  // `MemoryLocationProperties` and its reply record, and each of them must have a member of every
  // listed name.
  return std::tuple{
      field("zoom_settings", &R::zoom_settings),
      field("pre_post_roll_times", &R::pre_post_roll_times),
      field("track_visibility", &R::track_visibility),
      field("track_heights", &R::track_heights),
      field("group_enables", &R::group_enables),
      field("window_configuration", &R::window_configuration),
      field("window_configuration_index", &R::window_configuration_index),
      field("window_configuration_name", &R::window_configuration_name),
      field("venue_snapshot_index", &R::venue_snapshot_index),
      field("venue_snapshot_name", &R::venue_snapshot_name),
  };
}

template <class R>
constexpr auto memory_location_fields() {
  using describe::field;
  // `general_properties` is a field whose type is itself a record, so its properties nest as an
  // object under that key.
  return std::tuple{
      field("number", &R::number),
      field("name", &R::name),
      field("start_time", &R::start_time),
      field("end_time", &R::end_time),
      field("time_properties", &R::time_properties),
      field("reference", &R::reference),
      field("general_properties", &R::general_properties),
      field("comments", &R::comments),
      field("color_index", &R::color_index),
      field("location", &R::location),
      field("track_name", &R::track_name),
  };
}

}  // namespace zimbrel::ptsl::detail

namespace zimbrel::describe {

// clang-format off
template <>
struct Record<ptsl::EditToolRequest> {
  using R = ptsl::EditToolRequest;
  static constexpr std::string_view name = "ptsl.EditToolRequest";
  // An absent edit tool is left out of the body.
  static constexpr auto fields = std::tuple{field("edit_tool", &R::edit_tool)};
};

template <>
struct Record<ptsl::EditModeRequest> {
  using R = ptsl::EditModeRequest;
  static constexpr std::string_view name = "ptsl.EditModeRequest";
  static constexpr auto fields = std::tuple{field("edit_mode", &R::edit_mode)};
};

template <>
struct Record<ptsl::AutomationDataRequest> {
  using R = ptsl::AutomationDataRequest;
  static constexpr std::string_view name = "ptsl.AutomationDataRequest";
  static constexpr auto fields = std::tuple{field("automation_data_option", &R::automation_data_option)};
};

template <>
struct Record<ptsl::FadePresetRequest> {
  using R = ptsl::FadePresetRequest;
  static constexpr std::string_view name = "ptsl.FadePresetRequest";
  static constexpr auto fields = std::tuple{
      field("fade_preset_name", &R::fade_preset_name),
      field("auto_adjust_bounds", &R::auto_adjust_bounds),
  };
};

template <>
struct Record<ptsl::TrackSoloRequest> {
  using R = ptsl::TrackSoloRequest;
  static constexpr std::string_view name = "ptsl.TrackSoloRequest";
  static constexpr auto fields = std::tuple{
      field("track_names", &R::track_names),
      field("track_ids", &R::track_ids),
      field("enabled", &R::enabled),
  };
};

template <>
struct Record<ptsl::TrackHeightRequest> {
  using R = ptsl::TrackHeightRequest;
  static constexpr std::string_view name = "ptsl.TrackHeightRequest";
  static constexpr auto fields = std::tuple{
      field("track_names", &R::track_names),
      field("track_ids", &R::track_ids),
      field("height", &R::height),
  };
};

template <>
struct Record<ptsl::TimelineSelection> {
  using R = ptsl::TimelineSelection;
  static constexpr std::string_view name = "ptsl.TimelineSelection";
  // The two macros expand to seven comma-terminated entries ahead of the three explicit fields.
  // The keys thus come out as the times, the roll switches and then the rest, matching the member
  // order.
  static constexpr auto fields = std::tuple{
      ZIMBREL_PTSL_SELECTION_TIMES(ZIMBREL_PTSL_FIELD) ZIMBREL_PTSL_SELECTION_ROLLS(ZIMBREL_PTSL_FIELD)
      field("update_video_to", &R::update_video_to),
      field("propagate_to_satellites", &R::propagate_to_satellites),
      field("location_type", &R::location_type),
  };
};

template <>
struct Record<ptsl::TimelineSelectionQuery> {
  using R = ptsl::TimelineSelectionQuery;
  static constexpr std::string_view name = "ptsl.TimelineSelectionQuery";
  static constexpr auto fields = std::tuple{
      field("time_scale", &R::time_scale),
      field("location_type", &R::location_type),
  };
};

template <>
struct Record<ptsl::SaveSessionAsRequest> {
  using R = ptsl::SaveSessionAsRequest;
  static constexpr std::string_view name = "ptsl.SaveSessionAsRequest";
  static constexpr auto fields = std::tuple{
      field("session_name", &R::session_name),
      field("session_location", &R::session_location),
  };
};

template <>
struct Record<ptsl::MemoryLocationProperties> {
  using R = ptsl::MemoryLocationProperties;
  static constexpr std::string_view name = "ptsl.MemoryLocationProperties";
  // Shares both its name and its field list with the reply record for the same properties.
  static constexpr auto fields = ptsl::detail::memory_location_properties_fields<R>();
};

template <>
struct Record<ptsl::MemoryLocation> {
  using R = ptsl::MemoryLocation;
  static constexpr std::string_view name = "ptsl.MemoryLocation";
  // Uses the same key list as `MemoryLocationReply`, so a location is written under the names a
  // reply gives back.
  static constexpr auto fields = ptsl::detail::memory_location_fields<R>();
};

template <>
struct Record<ptsl::PasteSpecialRequest> {
  using R = ptsl::PasteSpecialRequest;
  static constexpr std::string_view name = "ptsl.PasteSpecialRequest";
  static constexpr auto fields = std::tuple{field("paste_special_option", &R::paste_special_option)};
};

template <>
struct Record<ptsl::GotoMemoryLocationRequest> {
  using R = ptsl::GotoMemoryLocationRequest;
  static constexpr std::string_view name = "ptsl.GotoMemoryLocationRequest";
  static constexpr auto fields = std::tuple{field("number", &R::number)};
};

template <>
struct Record<ptsl::TrackFilter> {
  using R = ptsl::TrackFilter;
  static constexpr std::string_view name = "ptsl.TrackFilter";
  static constexpr auto fields = std::tuple{
      field("filter", &R::filter),
      field("is_inverted", &R::is_inverted),
  };
};

template <>
struct Record<ptsl::PaginationRequest> {
  using R = ptsl::PaginationRequest;
  static constexpr std::string_view name = "ptsl.PaginationRequest";
  static constexpr auto fields = std::tuple{
      field("limit", &R::limit),
      field("offset", &R::offset),
  };
};

template <>
struct Record<ptsl::TrackListRequest> {
  using R = ptsl::TrackListRequest;
  static constexpr std::string_view name = "ptsl.TrackListRequest";
  // The filter list is an array of records and the pagination a nested record, so the body nests
  // both under these keys.
  static constexpr auto fields = std::tuple{
      field("track_filter_list", &R::track_filter_list),
      field("pagination_request", &R::pagination_request),
  };
};
// clang-format on

}  // namespace zimbrel::describe
