#pragma once
// Pro Tools' popup menus: a title path chosen in the popup of a control found by its
// accessibility identifier, and the popup-list commands built on it.
#include <cstddef>
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "vocab/protools/menus/item_command.hpp"
#include "vocab/protools/menus/menus.hpp"

namespace zimbrel::protools::menus::menus {

// How long a popup may take to open.
inline constexpr int popup_timeout_ms = 2000;

// Brings Pro Tools forward when another application is in front, opens the popup of the
// control `id` and acts on the last title of `path` (one or two titles) by `state`. Per track,
// the control is the name button of the first selected track (asked of Pro Tools); when no
// track is selected or Pro Tools cannot be asked, the first control with that identifier.
// Nothing is reported: the bridge writes what it could not find.
void openMenu(bool per_track, const char* id, std::span<const std::string_view> path, ItemState state);

// Chooses the item at `item` (the item's value) in the popup of `list`.
void choose(const PopupList& list, std::size_t item, ItemState state);

// The popup list of a command tag the vocabulary has; any other tag does not compile.
consteval const PopupList& list_named(std::string_view tag) {
  const PopupList* list = popup_list(tag);
  if (list == nullptr) throw "not a popup list";
  return *list;
}

// Chooses `item`, a member of the list's own item enumeration, in the popup of `list`.
template <describe::item_enumeration Item>
void choose(const PopupList& list, Item item, ItemState state) {
  choose(list, static_cast<std::size_t>(item), state);
}

// A popup-list command: its item in its list's popup. Always succeeds.
template <class Item>
Status run_list(const PopupList& list, const ItemCommand<Item>& command) {
  choose(list, command.item, command.state);
  return {};
}

// The `popup` command: the target brought forward, then the first `macos::max_path_titles`
// titles of `path` chosen in the popup of `id` with the command's mode and time-out. Always
// succeeds.
Status run_popup(const Popup& command);

}  // namespace zimbrel::protools::menus::menus
