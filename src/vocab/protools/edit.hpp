#pragma once
// The Pro Tools `edit` commands.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vocab/event_tap/keys.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::protools::edit {

struct BetweenMarkers {
// The X-list is a macro, so it stays visible outside the struct, and the Enum specialisation below
// reuses it to keep member names and order in step.
#define ZIMBREL_EDIT_BETWEEN_MARKERS_ACTION(X) X(Copy) X(Paste) X(Trim) X(TrimStart) X(TrimEnd) X(Clear)
  enum class Action : std::uint8_t { ZIMBREL_EDIT_BETWEEN_MARKERS_ACTION(ZIMBREL_ENUM_ID) };

  std::string lane = "BG";
  bool snap_to_grid = true;
  float adjust_selection = 1.0f;
  std::string preset = "BG Default";
  // Required in the record, so leaving command out rejects the input; Copy is only what a
  // default-constructed value holds.
  Action command = Action::Copy;  // required
  bool operator==(const BetweenMarkers&) const = default;
};

#define ZIMBREL_EDIT_CONFORM(X) X(Insert) X(Delete)
enum class Conform : std::uint8_t { ZIMBREL_EDIT_CONFORM(ZIMBREL_ENUM_ID) };

struct Crossfade {
  bool snap_to_grid = false;
  float adjust_selection = 0.0f;
  bool fill_selection = false;
  bool fade_automation = true;
  std::optional<std::string> fade_preset = "Velt Default";  // absent only when set to null
  bool operator==(const Crossfade&) const = default;
};

struct HoverMode {
  // Code::a is only what a default-constructed HoverMode holds; a read configuration must name the
  // key.
  event_tap::keys::Code key = event_tap::keys::Code::a;  // required
  bool operator==(const HoverMode&) const = default;
};

// Tags: between_markers, conform, trim_to_selection, clip_reset, clear_heal, crossfade, hover_mode.
struct Commands {
  // The order must match the tags: "crossfade" is tag 5, so emplace_tag(u, 5, f) builds a
  // Crossfade. Indices 2 to 4 are all NoFields, so only the index, not the type, tells them apart.
  std::variant<BetweenMarkers, Conform, describe::NoFields, describe::NoFields, describe::NoFields, Crossfade,
               HoverMode>
      value;
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::protools::edit

namespace zimbrel::describe {

template <>
struct Enum<protools::edit::BetweenMarkers::Action> {
  using E = protools::edit::BetweenMarkers::Action;
  static constexpr std::string_view name = "protools.edit.BetweenMarkers.Action";
  static constexpr std::array members{ZIMBREL_EDIT_BETWEEN_MARKERS_ACTION(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<protools::edit::BetweenMarkers> {
  using R = protools::edit::BetweenMarkers;
  static constexpr std::string_view name = "protools.edit.BetweenMarkers";
  static constexpr auto fields = std::tuple{
      field("lane", &R::lane), field("snap_to_grid", &R::snap_to_grid), field("adjust_selection", &R::adjust_selection),
      field("preset", &R::preset), field("command", &R::command, Presence::required)};
};

template <>
struct Enum<protools::edit::Conform> {
  using E = protools::edit::Conform;
  static constexpr std::string_view name = "protools.edit.Conform";
  static constexpr std::array members{ZIMBREL_EDIT_CONFORM(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<protools::edit::Crossfade> {
  using R = protools::edit::Crossfade;
  static constexpr std::string_view name = "protools.edit.Crossfade";
  static constexpr auto fields =
      std::tuple{field("snap_to_grid", &R::snap_to_grid), field("adjust_selection", &R::adjust_selection),
                 field("fill_selection", &R::fill_selection), field("fade_automation", &R::fade_automation),
                 field("fade_preset", &R::fade_preset)};
};

template <>
struct Record<protools::edit::HoverMode> {
  using R = protools::edit::HoverMode;
  static constexpr std::string_view name = "protools.edit.HoverMode";
  static constexpr auto fields = std::tuple{field("key", &R::key, Presence::required)};
};

template <>
struct Union<protools::edit::Commands> {
  static constexpr std::string_view name = "protools.edit.Commands";
  // tag_of compares whole names, so "clip_reset" gives 3 and a misspelt tag gives nothing.
  static constexpr std::array<std::string_view, 7> tags = {
      "between_markers", "conform", "trim_to_selection", "clip_reset", "clear_heal", "crossfade", "hover_mode"};
};

}  // namespace zimbrel::describe
