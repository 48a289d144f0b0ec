#pragma once
// The reply records of the scripting service's commands: the part of each reply this system
// reads. Every field may be absent (left out or null); a field marked required that is
// absent fails the reading with MissingField.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ptsl/requests.hpp"
#include "ptsl/value_sets.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ptsl {

// The reply of a "get" command of one setting, of the value set E.
template <class E>
struct SettingReply {
  std::optional<E> current_setting;
  std::optional<std::vector<E>> possible_settings;
};

struct TimelineSelectionReply {
  ZIMBREL_PTSL_SELECTION_TIMES(ZIMBREL_PTSL_TEXT_MEMBER)
  // The roll switches come back as JSON booleans, not value-set names.
#define ZIMBREL_PTSL_BOOL_MEMBER(id) std::optional<bool> id;
  ZIMBREL_PTSL_SELECTION_ROLLS(ZIMBREL_PTSL_BOOL_MEMBER)
#undef ZIMBREL_PTSL_BOOL_MEMBER
};

struct FadePresetReply {
  std::optional<std::string> fade_preset_name;
};

struct TrackHeightReply {
  std::optional<std::int32_t> success_count;
};

struct MemoryLocationPropertiesReply {
  std::optional<bool> zoom_settings;
  std::optional<bool> pre_post_roll_times;
  std::optional<bool> track_visibility;
  std::optional<bool> track_heights;
  std::optional<bool> group_enables;
  std::optional<bool> window_configuration;
  std::optional<std::int32_t> window_configuration_index;
  std::optional<std::string> window_configuration_name;
  std::optional<std::int32_t> venue_snapshot_index;
  std::optional<std::string> venue_snapshot_name;
};

// A memory location as a reply gives it back (the reply of create_memory_location).
struct MemoryLocationReply {
  std::optional<std::uint32_t> number;
  std::optional<std::string> name;
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;
  std::optional<TProperties> time_properties;
  std::optional<MLReference> reference;
  std::optional<MemoryLocationPropertiesReply> general_properties;
  std::optional<std::string> comments;
  std::optional<std::int32_t> color_index;
  std::optional<MarkerLocation> location;
  std::optional<std::string> track_name;
};

struct SessionPathInfo {
  std::optional<bool> is_online;
};

struct SessionPath {
  std::optional<std::string> file_id;
  std::optional<std::string> path;  // required
  std::optional<SessionPathInfo> info;
};

// The reply of get_session_path: its member `session_path` (required).
struct SessionPathReply {
  std::optional<SessionPath> session_path;
};

}  // namespace zimbrel::ptsl

namespace zimbrel::describe {

// clang-format off
template <class E>
struct Record<ptsl::SettingReply<E>> {
  using R = ptsl::SettingReply<E>;
  static constexpr std::string_view name = "ptsl.SettingReply";
  static constexpr auto fields = std::tuple{
      field("current_setting", &R::current_setting),
      field("possible_settings", &R::possible_settings),
  };
};

template <>
struct Record<ptsl::TimelineSelectionReply> {
  using R = ptsl::TimelineSelectionReply;
  static constexpr std::string_view name = "ptsl.TimelineSelectionReply";
  static constexpr auto fields = std::tuple{
      ZIMBREL_PTSL_SELECTION_TIMES(ZIMBREL_PTSL_FIELD) ZIMBREL_PTSL_SELECTION_ROLLS(ZIMBREL_PTSL_FIELD)};
};

template <>
struct Record<ptsl::FadePresetReply> {
  using R = ptsl::FadePresetReply;
  static constexpr std::string_view name = "ptsl.FadePresetReply";
  static constexpr auto fields = std::tuple{field("fade_preset_name", &R::fade_preset_name)};
};

template <>
struct Record<ptsl::TrackHeightReply> {
  using R = ptsl::TrackHeightReply;
  static constexpr std::string_view name = "ptsl.TrackHeightReply";
  static constexpr auto fields = std::tuple{field("success_count", &R::success_count)};
};

template <>
struct Record<ptsl::MemoryLocationPropertiesReply> {
  using R = ptsl::MemoryLocationPropertiesReply;
  static constexpr std::string_view name = "ptsl.MemoryLocationProperties";
  static constexpr auto fields = ptsl::detail::memory_location_properties_fields<R>();
};

template <>
struct Record<ptsl::MemoryLocationReply> {
  using R = ptsl::MemoryLocationReply;
  static constexpr std::string_view name = "ptsl.MemoryLocation";
  static constexpr auto fields = ptsl::detail::memory_location_fields<R>();
};

template <>
struct Record<ptsl::SessionPathInfo> {
  using R = ptsl::SessionPathInfo;
  static constexpr std::string_view name = "ptsl.SessionPath.info";
  static constexpr auto fields = std::tuple{field("is_online", &R::is_online)};
};

template <>
struct Record<ptsl::SessionPath> {
  using R = ptsl::SessionPath;
  static constexpr std::string_view name = "ptsl.SessionPath";
  static constexpr auto fields = std::tuple{
      field("file_id", &R::file_id),
      field("path", &R::path, Presence::required),
      field("info", &R::info),
  };
};

template <>
struct Record<ptsl::SessionPathReply> {
  using R = ptsl::SessionPathReply;
  static constexpr std::string_view name = "ptsl.SessionPathReply";
  static constexpr auto fields = std::tuple{field("session_path", &R::session_path, Presence::required)};
};
// clang-format on

}  // namespace zimbrel::describe
