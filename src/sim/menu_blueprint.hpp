#pragma once
// A menu bar as an application of the simulated machine describes it, before it becomes
// elements: its menus in order, each a title and its items, each item its title, behaviour and
// submenu.
#include <optional>
#include <string>
#include <vector>

namespace zimbrel::sim {

struct MenuItemBlueprint {
  std::string title;
  bool separator = false;
  bool enabled = true;
  std::optional<std::string> mark;
  bool toggles = false;  // pressing flips the mark
  std::string opens;     // name of a window template a press opens
  bool submenu = false;  // it has a submenu, `items` (which may be empty)
  std::vector<MenuItemBlueprint> items;
};

// The menus: each a title and its items.
using MenuBarBlueprint = std::vector<MenuItemBlueprint>;

}  // namespace zimbrel::sim
