#pragma once
// Key codes and modifier names of bindings and commands.
//
// A `Code` is the desktop's own virtual key number, so going between a member and what the
// system posts or reports needs no lookup. keys.def is the only place the keys are listed.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/modifier_flags.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::event_tap::keys {

enum class Code : std::uint16_t {
#define X(id, name, value) id = value,
#include "vocab/event_tap/keys.def"
#undef X
};

#define ZIMBREL_KEYS_MODIFIER(X) X(cmd) X(command) X(opt) X(option) X(ctrl) X(control) X(shift) X(hyper) X(hypr)
enum class Modifier : std::uint8_t { ZIMBREL_KEYS_MODIFIER(ZIMBREL_ENUM_ID) };

// A modifier list folded to the four keys it stands for.
struct Flags {
  bool command = false;
  bool option = false;
  bool control = false;
  bool shift = false;
  bool operator==(const Flags&) const = default;
};

// Order and repeats do not matter; an empty list is no modifier.
constexpr Flags fold(std::span<const Modifier> modifiers) {
  Flags f;
  for (Modifier m : modifiers) {
    switch (m) {
      case Modifier::cmd:
      case Modifier::command: f.command = true; break;
      case Modifier::opt:
      case Modifier::option: f.option = true; break;
      case Modifier::ctrl:
      case Modifier::control: f.control = true; break;
      case Modifier::shift: f.shift = true; break;
      case Modifier::hyper:
      case Modifier::hypr: f = {true, true, true, true}; break;
    }
  }
  return f;
}

constexpr Flags fold(const std::vector<Modifier>& modifiers) { return fold(std::span<const Modifier>(modifiers)); }

// An absent list is no modifier.
inline Flags fold(const std::optional<std::vector<Modifier>>& modifiers) {
  return modifiers ? fold(std::span<const Modifier>(*modifiers)) : Flags{};
}

constexpr std::uint64_t event_flags(Flags f) {
  return (f.command ? platform::flag_command : 0) | (f.option ? platform::flag_option : 0) |
         (f.control ? platform::flag_control : 0) | (f.shift ? platform::flag_shift : 0);
}

// The four modifier keys held in a key event's flags; no other flag is looked at.
constexpr Flags flags_of_event(std::uint64_t event_flags) {
  return {(event_flags & platform::flag_command) != 0, (event_flags & platform::flag_option) != 0,
          (event_flags & platform::flag_control) != 0, (event_flags & platform::flag_shift) != 0};
}

// A modifier list folded to event flag masks (for synthetic key presses).
constexpr std::uint64_t event_flags(std::span<const Modifier> modifiers) { return event_flags(fold(modifiers)); }

// What a key press hands to the matcher: the key (absent when keys.def does not list its code)
// and the four modifier flags held with it.
struct KeyTrigger {
  std::optional<Code> key;
  bool command = false;
  bool option = false;
  bool control = false;
  bool shift = false;
  bool operator==(const KeyTrigger&) const = default;
};

namespace detail {
// Declaration position + 1 of the member with each code 0-127; 0 = no member.
inline constexpr std::array<std::uint8_t, 128> code_slots = [] {
  std::array<std::uint8_t, 128> slots{};
  std::uint8_t position = 0;
#define X(id, name, value) slots[value] = ++position;
#include "vocab/event_tap/keys.def"
#undef X
  return slots;
}();
}  // namespace detail

// True exactly for the codes keys.def lists.
constexpr bool is_member(std::uint16_t code) { return code < 128 && detail::code_slots[code] != 0; }

// The raw code of a member, as key events carry it.
constexpr std::uint16_t code_value(Code code) { return static_cast<std::uint16_t>(code); }

// The member for a raw code, absent when keys.def does not list the code.
constexpr std::optional<Code> code_from_value(std::uint16_t code) {
  if (!is_member(code)) return std::nullopt;
  return static_cast<Code>(code);
}

}  // namespace zimbrel::event_tap::keys

namespace zimbrel::describe {

template <>
struct Enum<event_tap::keys::Code> {
  using E = event_tap::keys::Code;
  static constexpr std::string_view name = "event_tap.keys.Code";
  static constexpr std::array members{
#define X(id, written, value) Member<E>{written, E::id},
#include "vocab/event_tap/keys.def"
#undef X
  };
};

template <>
struct Enum<event_tap::keys::Modifier> {
  using E = event_tap::keys::Modifier;
  static constexpr std::string_view name = "event_tap.keys.Modifier";
  static constexpr std::array members{ZIMBREL_KEYS_MODIFIER(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<event_tap::keys::KeyTrigger> {
  using R = event_tap::keys::KeyTrigger;
  static constexpr std::string_view name = "event_tap.keys.KeyTrigger";
  static constexpr auto fields =
      std::tuple{field("key", &R::key), field("command", &R::command), field("option", &R::option),
                 field("control", &R::control), field("shift", &R::shift)};
};

}  // namespace zimbrel::describe

namespace zimbrel::event_tap::keys {

// The member's name as the configuration writes it ("a", "1", "return_key", "section");
// empty for a value that is not a member.
constexpr std::string_view name(Code code) {
  const auto raw = static_cast<std::uint16_t>(code);
  if (!is_member(raw)) return {};
  return describe::Enum<Code>::members[detail::code_slots[raw] - 1].name;
}

constexpr std::string_view name(Modifier modifier) {
  return describe::Enum<Modifier>::members[static_cast<std::size_t>(modifier)].name;
}

}  // namespace zimbrel::event_tap::keys
