/*
 * Top level of the protools command tree. `Commands` is a nine-way variant whose alternatives are:
 * the menu branch, edit commands, a `Track` union, marker commands, three plain enums, a
 * `VersionUp` record and a field-less entry. The `describe` specializations name each enum and
 * record and list each union's tags in variant order. `Track` is itself a union of two enums, told
 * apart by tag rather than by value.
 */
#pragma once
// The `protools` branch of the command vocabulary.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vocab/hotkeys/describe.hpp"
#include "vocab/protools/edit.hpp"
#include "vocab/protools/markers.hpp"
#include "vocab/protools/menus/menus.hpp"

namespace zimbrel::protools::protools {

// Tags: solo, minimize.
struct Track {
// Both lists contain `Selected`, but they expand into separate enums. `Solo::Selected` and
// `Minimize::Selected` are distinct alternatives, and the `Track` variant index decides which one
// applies.
#define ZIMBREL_PROTOOLS_TRACK_SOLO(X) X(Clear) X(Selected)
#define ZIMBREL_PROTOOLS_TRACK_MINIMIZE(X) X(All) X(Selected)
  enum class Solo : std::uint8_t { ZIMBREL_PROTOOLS_TRACK_SOLO(ZIMBREL_ENUM_ID) };
  enum class Minimize : std::uint8_t { ZIMBREL_PROTOOLS_TRACK_MINIMIZE(ZIMBREL_ENUM_ID) };

  // A default-constructed `Track` holds `Solo::Clear`, the first enumerator of the first
  // alternative.
  std::variant<Solo, Minimize> value;
  bool operator==(const Track&) const = default;
};

#define ZIMBREL_PROTOOLS_PLUGIN(X) X(Render) X(Preview) X(RXConnect) X(Spectralayers)
enum class Plugin : std::uint8_t { ZIMBREL_PROTOOLS_PLUGIN(ZIMBREL_ENUM_ID) };

#define ZIMBREL_PROTOOLS_TOGGLE(X) X(EditMode) X(EditTool) X(Soundminer) X(Reaper) X(NewOld) X(Grabber)
enum class Toggle : std::uint8_t { ZIMBREL_PROTOOLS_TOGGLE(ZIMBREL_ENUM_ID) };

struct VersionUp {
  // An absent tag and an empty tag are different values under `==`.
  std::optional<std::string> tag;
  bool operator==(const VersionUp&) const = default;
};

#define ZIMBREL_PROTOOLS_EXPORT_SELECTED(X) X(CopyAudio) X(SessionOnly)
enum class ExportSelected : std::uint8_t { ZIMBREL_PROTOOLS_EXPORT_SELECTED(ZIMBREL_ENUM_ID) };

// One alternative per tag of `describe::Union<Commands>` below, in the same order.
struct Commands {
  // `Plugin`, `Toggle` and `ExportSelected` are alternatives in their own right, so those commands
  // carry a bare enum value with no record around it. `describe::NoFields` at the last position
  // stands for the tag "prefs".
  std::variant<menus::menus::Commands, edit::Commands, Track, markers::Commands, Plugin, Toggle, VersionUp,
               ExportSelected, describe::NoFields>
      value;
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::protools::protools

namespace zimbrel::describe {

template <>
struct Enum<protools::protools::Track::Solo> {
  using E = protools::protools::Track::Solo;
  static constexpr std::string_view name = "protools.protools.Track.Solo";
  static constexpr std::array members{ZIMBREL_PROTOOLS_TRACK_SOLO(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Enum<protools::protools::Track::Minimize> {
  using E = protools::protools::Track::Minimize;
  static constexpr std::string_view name = "protools.protools.Track.Minimize";
  static constexpr std::array members{ZIMBREL_PROTOOLS_TRACK_MINIMIZE(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Union<protools::protools::Track> {
  static constexpr std::string_view name = "protools.protools.Track";
  // "solo" is index 0 (`Solo`) and "minimize" is index 1 (`Minimize`).
  static constexpr std::array<std::string_view, 2> tags = {"solo", "minimize"};
};

template <>
struct Enum<protools::protools::Plugin> {
  using E = protools::protools::Plugin;
  static constexpr std::string_view name = "protools.protools.Plugin";
  static constexpr std::array members{ZIMBREL_PROTOOLS_PLUGIN(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Enum<protools::protools::Toggle> {
  using E = protools::protools::Toggle;
  static constexpr std::string_view name = "protools.protools.Toggle";
  static constexpr std::array members{ZIMBREL_PROTOOLS_TOGGLE(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<protools::protools::VersionUp> {
  using R = protools::protools::VersionUp;
  static constexpr std::string_view name = "protools.protools.VersionUp";
  static constexpr auto fields = std::tuple{field("tag", &R::tag)};
};

template <>
struct Enum<protools::protools::ExportSelected> {
  using E = protools::protools::ExportSelected;
  static constexpr std::string_view name = "protools.protools.ExportSelected";
  static constexpr std::array members{ZIMBREL_PROTOOLS_EXPORT_SELECTED(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Union<protools::protools::Commands> {
  static constexpr std::string_view name = "protools.protools.Commands";
  // Read by position against the variant: for example, index 3 "marker" is `markers::Commands` and
  // index 8 "prefs" is `NoFields`. The fixed size 9 must be updated along with any change to the
  // alternatives.
  static constexpr std::array<std::string_view, 9> tags = {
      "menu", "edit", "track", "marker", "plugin", "toggle", "version_up", "export_selected", "prefs"};
};

}  // namespace zimbrel::describe
