#pragma once
// Pro Tools' popup menus: a title path chosen in the popup of a control found by its
// accessibility identifier, and the popup-list commands built on it.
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

namespace ClipList {
// Chooses an item of the Clip List popup ("ARlc").
void execute(ItemState state, Item item);
}  // namespace ClipList

// A popup-list command (an `ItemCommand` alternative of `Commands`): its item in its popup.
// Always succeeds.
template <class Item>
Status run_list(std::size_t tag, const ItemCommand<Item>& command);

// The `popup` command: the target brought forward, then the first `macos::max_path_titles`
// titles of `path` chosen in the popup of `id` with the command's mode and time-out. Always
// succeeds.
Status run_popup(const Popup& command);

}  // namespace zimbrel::protools::menus::menus
