#pragma once
// What a trigger source hands to the matcher.
#include <variant>

#include "vocab/event_tap/keys.hpp"
#include "vocab/event_tap/midi.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::main {

// Tags: key, midi.
struct Trigger {
  std::variant<event_tap::keys::KeyTrigger, event_tap::midi::MidiTrigger> value;
  bool operator==(const Trigger&) const = default;
};

}  // namespace zimbrel::main

namespace zimbrel::describe {

template <>
struct Union<main::Trigger> {
  static constexpr std::string_view name = "main.Trigger";
  static constexpr std::array<std::string_view, 2> tags = {"key", "midi"};
};

}  // namespace zimbrel::describe
