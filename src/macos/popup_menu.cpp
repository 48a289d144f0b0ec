/*
 * Reads popup menus through the accessibility tree. A menu window is a child of role AXWindow with
 * at least one AXMenuItem child; it is looked for among the application's children for an open
 * popup, and among an item's children for a submenu. Titles and check marks come from item
 * attributes, and Escape is posted straight to a process.
 */
#include "macos/popup_menu.hpp"

#include "macos/ax.hpp"
#include "vocab/event_tap/keys.hpp"

namespace zimbrel::macos {

namespace {

bool is_menu_window(platform::Element e) { return ax::text(e, "AXRole") == "AXWindow" && ax_has_menu_item_child(e); }

}  // namespace

bool ax_has_menu_item_child(platform::Element element) {
  for (auto child : ax::children(element)) {
    if (ax::text(child, "AXRole") == "AXMenuItem") return true;
  }
  return false;
}

std::optional<platform::Element> ax_copy_open_popup(platform::Element app) {
  // Keeps the last match, so with several menu windows open the one listed latest wins.
  std::optional<platform::Element> last;
  for (auto child : ax::children(app)) {
    if (is_menu_window(child)) last = child;
  }
  return last;
}

std::optional<platform::Element> ax_copy_submenu_window(platform::Element item) {
  for (auto child : ax::children(item)) {
    if (is_menu_window(child)) return child;
  }
  return std::nullopt;
}

bool ax_menu_item_checked(platform::Element item) {
  // A non-empty mark character decides at once; the value is read only when the mark is missing or
  // empty.
  if (auto mark = ax::text(item, "AXMenuItemMarkChar"); mark && !mark->empty()) return true;
  auto value = ax::text(item, "AXValue");
  return value && value->find("✓") != std::string::npos;
}

std::string normalize_item_title(std::string_view title) {
  for (std::string_view check : {"✓", "✔"}) {
    if (title.starts_with(check)) {
      // Only one mark is removed: "✓✔ A" becomes "✔ A".
      title.remove_prefix(check.size());
      break;
    }
  }
  constexpr std::string_view trimmed = " ,\t";
  auto first = title.find_first_not_of(trimmed);
  // A title made only of spaces, commas and tabs becomes the empty string.
  if (first == std::string_view::npos) return {};
  auto last = title.find_last_not_of(trimmed);
  // For example "✓ Bold," gives "Bold".
  return std::string(title.substr(first, last - first + 1));
}

void ax_send_escape(platform::Pid pid) {
  constexpr std::uint16_t escape = event_tap::keys::code_value(event_tap::keys::Code::escape);
  auto& input = platform::get().input;
  input.post_key_to_pid(pid, escape, true, 0);
  input.post_key_to_pid(pid, escape, false, 0);
}

}  // namespace zimbrel::macos
