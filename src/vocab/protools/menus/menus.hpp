#pragma once
// The Pro Tools menu branch: menu-bar items, the popup lists with their title paths and the
// identifiers of the controls that open them, and the inspection commands.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vocab/hotkeys/describe.hpp"
#include "vocab/macos/actions.hpp"
#include "vocab/protools/menus/item_command.hpp"
#include "vocab/protools/menus/menubar.hpp"

namespace zimbrel::protools::menus::menus {

// Popup-list items: one or two titles each (an item of the popup, then an item of the submenu
// it opens). popup_lists.def holds one row per list and includes each list's items file.
// clang-format off
#define LIST(tag, Items, ...) namespace Items { enum class Item : std::uint8_t {
#define X(id, ...) id,
#define END_LIST() }; }
// clang-format on
#define SAME_ITEMS(...)
#include "vocab/protools/menus/popup_lists.def"

// Print an application's accessibility tree.
struct Dump {
  std::int32_t max_depth = -1;  // negative: unlimited
  std::int32_t delay_ms = 0;
  bool show_actions = true;
  macos::actions::App target = macos::actions::App::Protools;
  bool operator==(const Dump&) const = default;
};

// Open a popup, print its entries, close it.
struct DumpPopup {
  std::string id;  // required
  std::optional<std::string> match_value;
  std::int32_t timeout_ms = 2000;
  bool operator==(const DumpPopup&) const = default;
};

// Report the element that carries an accessibility identifier.
struct Find {
  std::string id;  // required
  macos::actions::App target = macos::actions::App::Protools;
  bool operator==(const Find&) const = default;
};

// Choose a title path in any popup, found by the identifier of the control that opens it.
struct Popup {
  std::string id;                 // required
  std::vector<std::string> path;  // required
  ItemState state = ItemState::toggle;
  std::int32_t timeout_ms = 2000;
  macos::actions::App target = macos::actions::App::Protools;
  bool operator==(const Popup&) const = default;
};

// One alternative per tag of `describe::Union<Commands>` below, in the same order; the
// `ItemCommand` alternatives are the popup lists.
struct Commands {
  std::variant<menubar::Commands,
#define LIST(tag, Items, ...) ItemCommand<Items::Item>,
#include "vocab/protools/menus/popup_lists.def"
               Dump, DumpPopup, describe::NoFields, Find, describe::NoFields, Popup>
      value;
  bool operator==(const Commands&) const = default;
};

}  // namespace zimbrel::protools::menus::menus

namespace zimbrel::describe {

// clang-format off
#define LIST(tag, Items, ...)                                                        \
  template <>                                                                        \
  struct Enum<protools::menus::menus::Items::Item> {                                 \
    using E = protools::menus::menus::Items::Item;                                   \
    static constexpr std::string_view name = "protools.menus.menus." #Items ".Item"; \
    static constexpr std::array members{
#define X(id, ...) Member<E>{#id, E::id},
#define END_LIST() }; };
// clang-format on
#define SAME_ITEMS(...)
#include "vocab/protools/menus/popup_lists.def"

// clang-format off
#define LIST(tag, Items, ...) \
  template <>                 \
  struct Titles<protools::menus::menus::Items::Item> { static constexpr std::array paths{
#define X(id, ...) TitlePath{__VA_ARGS__},
#define END_LIST() }; };
// clang-format on
#define SAME_ITEMS(...)
#include "vocab/protools/menus/popup_lists.def"

template <>
struct Record<protools::menus::menus::Dump> {
  using R = protools::menus::menus::Dump;
  static constexpr std::string_view name = "protools.menus.menus.Dump";
  static constexpr auto fields = std::tuple{field("max_depth", &R::max_depth), field("delay_ms", &R::delay_ms),
                                            field("show_actions", &R::show_actions), field("target", &R::target)};
};

template <>
struct Record<protools::menus::menus::DumpPopup> {
  using R = protools::menus::menus::DumpPopup;
  static constexpr std::string_view name = "protools.menus.menus.DumpPopup";
  static constexpr auto fields = std::tuple{field("id", &R::id, Presence::required),
                                            field("match_value", &R::match_value), field("timeout_ms", &R::timeout_ms)};
};

template <>
struct Record<protools::menus::menus::Find> {
  using R = protools::menus::menus::Find;
  static constexpr std::string_view name = "protools.menus.menus.Find";
  static constexpr auto fields = std::tuple{field("id", &R::id, Presence::required), field("target", &R::target)};
};

template <>
struct Record<protools::menus::menus::Popup> {
  using R = protools::menus::menus::Popup;
  static constexpr std::string_view name = "protools.menus.menus.Popup";
  static constexpr auto fields =
      std::tuple{field("id", &R::id, Presence::required), field("path", &R::path, Presence::required),
                 field("state", &R::state), field("timeout_ms", &R::timeout_ms), field("target", &R::target)};
};

template <>
struct Union<protools::menus::menus::Commands> {
  static constexpr std::string_view name = "protools.menus.menus.Commands";
  static constexpr auto tags =
      std::to_array<std::string_view>({"menu_bar",
#define LIST(tag, ...) #tag,
#include "vocab/protools/menus/popup_lists.def"
                                       "dump", "dump_popup", "verify", "find", "probe", "popup"});
  static_assert(tags.size() == std::variant_size_v<decltype(protools::menus::menus::Commands::value)>);
};

}  // namespace zimbrel::describe

namespace zimbrel::protools::menus::menus {

// The popup each list command opens: its tag in `Commands`, the label `verify` prints, the
// accessibility identifier of the control that opens it, and whether that control is the first
// selected track's own. `paths` are the title paths of the list's items, indexed by the item's
// value.
struct PopupList {
  std::string_view name;
  std::string_view label;
  const char* id;  // NUL-terminated
  bool per_track;
  std::span<const describe::TitlePath> paths;
};

inline constexpr auto popup_lists = std::to_array<PopupList>({
#define LIST(tag, Items, per_track, label, control) \
  {#tag, label, control, per_track, describe::Titles<Items::Item>::paths},
#include "vocab/protools/menus/popup_lists.def"
});

// The popup list of the command tag `name`; null for a tag that is not a popup list.
constexpr const PopupList* popup_list(std::string_view name) {
  for (const auto& list : popup_lists)
    if (list.name == name) return &list;
  return nullptr;
}

}  // namespace zimbrel::protools::menus::menus
