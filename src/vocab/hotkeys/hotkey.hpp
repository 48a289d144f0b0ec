#pragma once
// One binding: a trigger (key with modifiers, or MIDI message), optionally scoped to
// applications and a window title, tied to a command or a multi-tap item list.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vocab/event_tap/keys.hpp"
#include "vocab/event_tap/midi.hpp"
#include "vocab/event_tap/multitap.hpp"
#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/describe.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::hotkeys {

// Every field is optional and absent by default; declaration order is the notations' order.
struct Hotkey {
  std::optional<std::string> name;
  std::optional<event_tap::keys::Code> key;
  std::optional<std::vector<event_tap::keys::Modifier>> modifiers;
  std::optional<event_tap::midi::MidiTrigger> midi;
  std::optional<std::vector<macos::actions::App>> apps;
  std::optional<event_tap::multitap::Multitap> multitap;
  std::optional<std::string> window;
  std::optional<Command> command;
  bool operator==(const Hotkey&) const = default;
};

// A table of bindings in order: the registry in force, a loaded configuration, the built-in
// table. Its pointer and length always belong to one table.
using Bindings = std::span<const Hotkey>;

}  // namespace zimbrel::hotkeys

namespace zimbrel::describe {

template <>
struct Record<hotkeys::Hotkey> {
  using R = hotkeys::Hotkey;
  static constexpr std::string_view name = "hotkeys.Hotkey";
  static constexpr auto fields = std::tuple{
      field("name", &R::name),     field("key", &R::key),         field("modifiers", &R::modifiers),
      field("midi", &R::midi),     field("apps", &R::apps),       field("multitap", &R::multitap),
      field("window", &R::window), field("command", &R::command),
  };
};

}  // namespace zimbrel::describe
