#pragma once
// An application's popup menus as the fixture describes them: how each opens when its
// trigger gets AXShowMenu, and its items as the application keeps them between openings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zimbrel::sim {

// How a popup opens when its trigger gets AXShowMenu.
enum class PopupOpen : std::uint8_t { delay, click, never };

// One item of a popup menu as the application keeps it between openings.
struct PopupItem {
  std::string title;  // shown title (may carry a leading check mark or spaces)
  std::optional<std::string> mark;
  std::optional<std::string> value;
  bool enabled = true;
  bool toggles = false;          // pressing flips the mark
  std::vector<PopupItem> items;  // a submenu
  bool submenu_opens = true;     // false: pressing the item never shows its submenu
};

// A popup menu as the fixture lays it out: how it opens and the items it starts with.
struct PopupBlueprint {
  std::string name;
  PopupOpen open = PopupOpen::delay;
  std::int64_t delay_ms = 0;
  std::vector<PopupItem> items;
};

}  // namespace zimbrel::sim
