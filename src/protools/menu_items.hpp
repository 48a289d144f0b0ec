#pragma once
// Menu-bar item commands: one item of one of Pro Tools' nine menus, pressed by its title path.
#include <span>
#include <string_view>

#include "base/error.hpp"
#include "vocab/protools/menus/item_command.hpp"
#include "vocab/protools/menus/menubar.hpp"

namespace zimbrel::protools::menus::menubar {

// Presses the item at `path` of Pro Tools' menu bar by `state`: `toggle` always, `on` only
// when it carries no check mark, `off` only when it carries one (an item that cannot be found
// counts as unchecked). Nothing is reported.
void press(std::span<const std::string_view> path, menus::ItemState state);

// Brings Pro Tools forward when another application is in front, then presses the item. Always
// succeeds: a missing, disabled or unreachable item ends the command quietly.
Status run(const Commands& command);

}  // namespace zimbrel::protools::menus::menubar
