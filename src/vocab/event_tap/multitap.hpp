/*
 * Declares the records a multi-tap binding is read into: a Multitap holds an ordered list of
 * TapItem entries, each with a name, two menu titles, three flags and an optional nested command.
 * Both records are registered with the describe layer, so the configuration's readers and writers
 * find their fields by name in declaration order.
 */
#pragma once
// Multi-tap bindings: items chosen by the number of quick taps.
#include <optional>
#include <string>
#include <vector>

#include "vocab/hotkeys/command.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::event_tap::multitap {

struct TapItem {
  std::optional<std::string> name;  // required, but may be written as null (then absent)
  std::optional<std::string> parent_menu;
  // Defaulted field: an item that leaves root_menu out gets "AudioSuite".
  std::string root_menu = "AudioSuite";
  bool analyze = false;
  bool render = false;
  bool close = false;
  // Uses the full hotkeys::Command union, so an item can carry any command a binding can; absent
  // unless written.
  std::optional<hotkeys::Command> command;
  bool operator==(const TapItem&) const = default;
};

struct Multitap {
  std::vector<TapItem> items;  // required
  bool operator==(const Multitap&) const = default;
};

}  // namespace zimbrel::event_tap::multitap

namespace zimbrel::describe {

template <>
struct Record<event_tap::multitap::TapItem> {
  using R = event_tap::multitap::TapItem;
  static constexpr std::string_view name = "event_tap.multitap.TapItem";
  // Only name is required, so an item without it is rejected; every other field falls back to its
  // initialiser above.
  static constexpr auto fields = std::tuple{
      field("name", &R::name, Presence::required),
      field("parent_menu", &R::parent_menu),
      field("root_menu", &R::root_menu),
      field("analyze", &R::analyze),
      field("render", &R::render),
      field("close", &R::close),
      field("command", &R::command),
  };
};

template <>
struct Record<event_tap::multitap::Multitap> {
  using R = event_tap::multitap::Multitap;
  static constexpr std::string_view name = "event_tap.multitap.Multitap";
  // Leaving items out rejects the whole multitap.
  static constexpr auto fields = std::tuple{field("items", &R::items, Presence::required)};
};

}  // namespace zimbrel::describe
