#pragma once
// Popup menus as the applications show them: the open popup (a window of the application
// holding menu items), an item's submenu window, an item's title as compared with a wanted
// one, its check mark, and the Escape that closes a menu.
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zimbrel::macos {

// Whether one of the element's children has the role AXMenuItem.
bool ax_has_menu_item_child(platform::Element element);

// Among the children of the application element, the last window holding menu items.
std::optional<platform::Element> ax_copy_open_popup(platform::Element app);

// The first child of the item that is a window holding menu items.
std::optional<platform::Element> ax_copy_submenu_window(platform::Element item);

// An item is checked when its mark character is a non-empty text, or failing that when its
// value is a text holding "✓".
bool ax_menu_item_checked(platform::Element item);

// A menu item's title as compared: one leading "✓" or "✔" dropped, then spaces, commas and
// tabs trimmed from both ends.
std::string normalize_item_title(std::string_view title);

// Posts Escape (key down and up, no modifiers) straight to the process.
void ax_send_escape(platform::Pid pid);

}  // namespace zimbrel::macos
