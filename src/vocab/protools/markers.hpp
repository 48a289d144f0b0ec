/*
 * Declares the marker command vocabulary: a quick-marker record and a goto record, held in the
 * variant `Commands`, plus `describe` specializations that give each enum and record a dotted name
 * and ordered member or field tables. Each X-macro list (colours, quick-marker actions, goto
 * directions) is expanded twice: once into the enum and once into its `describe` member array.
 * Because of this, enumerator names and member names come from one source. The tag array of
 * `Union<Commands>` pairs each variant index with a tag name by position.
 */
#pragma once
// The Pro Tools `marker` commands: quick markers and marker navigation.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::protools::markers {

// Marker colours; the value (1-16) is the Pro Tools marker colour index.
#define ZIMBREL_MARKERS_COLOR(X) \
  X(darkpurple, 1)               \
  X(purple, 2)                   \
  X(pink, 3)                     \
  X(magenta, 4)                  \
  X(red, 5)                      \
  X(orange, 6)                   \
  X(darkyellow, 7)               \
  X(yellow, 8)                   \
  X(lightgreen, 9)               \
  X(green, 10)                   \
  X(lightblue, 11)               \
  X(blue, 12)                    \
  X(darkblue, 13)                \
  X(white, 14)                   \
  X(grey, 15)                    \
  X(black, 16)
// Turns one colour row into an enumerator with an explicit value, so `X(red, 5)` becomes `red =
// 5`. The enum values are therefore the listed indices 1 to 16 rather than counting from zero.
#define ZIMBREL_MARKERS_COLOR_ID(id, value) id = value,
// Turns a row into a member entry that pairs the stringized identifier with the enumerator. It
// refers to `E`, so it only compiles inside a scope that defines `E`, such as `Enum<Color>` below.
#define ZIMBREL_MARKERS_COLOR_MEMBER(id, value) ::zimbrel::describe::Member<E>{#id, E::id},
// No colour has value 0, so a value-initialized `Color{}` is not a listed colour; `QuickMarker`
// sets `magenta` (4) explicitly for that reason.
enum class Color : std::int32_t { ZIMBREL_MARKERS_COLOR(ZIMBREL_MARKERS_COLOR_ID) };

struct QuickMarker {
#define ZIMBREL_MARKERS_QUICK_MARKER_ACTION(X) X(GoTo) X(Set)
  enum class Action : std::uint8_t { ZIMBREL_MARKERS_QUICK_MARKER_ACTION(ZIMBREL_ENUM_ID) };

  std::uint32_t number = 0;
  std::optional<std::string> name;
  Color color = Color::magenta;
  Action action = Action::GoTo;
  std::uint32_t offset = 31000;
  // The defaulted equality compares all five fields. Two markers differ if one has no name and the
  // other has an empty name.
  bool operator==(const QuickMarker&) const = default;
};

struct Goto {
#define ZIMBREL_MARKERS_GOTO_DIRECTION(X) X(Next) X(Prev) X(Between)
  enum class Direction : std::uint8_t { ZIMBREL_MARKERS_GOTO_DIRECTION(ZIMBREL_ENUM_ID) };

  Direction direction = Direction::Next;
  // Absent and empty are distinct values here, and `==` tells them apart.
  std::optional<std::string> ruler;
  bool select = false;
  bool operator==(const Goto&) const = default;
};

// Tags: quickmarker, goto.
struct Commands {
  // The alternative order is tied to the tags in `Union<Commands>`: index 0 is "quickmarker" and
  // index 1 is "goto". Reordering one requires reordering the other.
  std::variant<QuickMarker, Goto> value;
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::protools::markers

namespace zimbrel::describe {

template <>
struct Enum<protools::markers::Color> {
  using E = protools::markers::Color;
  static constexpr std::string_view name = "protools.markers.Color";
  // Members follow the X-list order, so position and value differ by one: `members[0]` is
  // `darkpurple` with value 1.
  static constexpr std::array members{ZIMBREL_MARKERS_COLOR(ZIMBREL_MARKERS_COLOR_MEMBER)};
};

template <>
struct Enum<protools::markers::QuickMarker::Action> {
  using E = protools::markers::QuickMarker::Action;
  static constexpr std::string_view name = "protools.markers.QuickMarker.Action";
  static constexpr std::array members{ZIMBREL_MARKERS_QUICK_MARKER_ACTION(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<protools::markers::QuickMarker> {
  using R = protools::markers::QuickMarker;
  static constexpr std::string_view name = "protools.markers.QuickMarker";
  // The fields are listed in the struct's declaration order, with none marked required.
  static constexpr auto fields =
      std::tuple{field("number", &R::number), field("name", &R::name), field("color", &R::color),
                 field("action", &R::action), field("offset", &R::offset)};
};

template <>
struct Enum<protools::markers::Goto::Direction> {
  using E = protools::markers::Goto::Direction;
  static constexpr std::string_view name = "protools.markers.Goto.Direction";
  static constexpr std::array members{ZIMBREL_MARKERS_GOTO_DIRECTION(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<protools::markers::Goto> {
  using R = protools::markers::Goto;
  static constexpr std::string_view name = "protools.markers.Goto";
  static constexpr auto fields =
      std::tuple{field("direction", &R::direction), field("ruler", &R::ruler), field("select", &R::select)};
};

template <>
struct Union<protools::markers::Commands> {
  static constexpr std::string_view name = "protools.markers.Commands";
  // The size is fixed at 2 and matched to the variant only by hand, so adding an alternative means
  // adding a tag here too.
  static constexpr std::array<std::string_view, 2> tags = {"quickmarker", "goto"};
};

}  // namespace zimbrel::describe
