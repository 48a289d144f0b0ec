#pragma once
// Read-only views of other applications' accessibility trees, written to standard error for a
// person building bindings: the focused element, a whole tree, one element by identifier, the
// element under the pointer and a popup menu's items.
#include <string>
#include <string_view>

namespace zimbrel::macos {

// The frontmost application's focused element: role, subrole, title and description.
void debug_focused_ui_element();

// The element tree of the first running instance of `bundle_id`, after `delay_ms` (when above
// 0), down to `max_depth` levels (negative: all), with each element's actions when
// `show_actions`.
void ax_dump_tree(std::string_view bundle_id, int max_depth, int delay_ms, bool show_actions);

// Looks for the element with that identifier and describes it; true when found.
bool ax_find_by_id(std::string_view bundle_id, std::string_view id);

// What `ax_find_by_id` finds and the line it writes ("" when the application does not run),
// for a caller that writes that line as part of a text of its own.
struct FoundById {
  bool found = false;
  std::string line;
};
FoundById ax_describe_by_id(std::string_view bundle_id, std::string_view id);

// The element under the pointer.
void ax_probe_mouse();

// Opens the popup of the control with that identifier (and value `match`, when not empty),
// lists its items, checked ones marked, and closes it again.
void ax_dump_popup_by_id(std::string_view bundle_id, std::string_view id, std::string_view match, int timeout_ms);

}  // namespace zimbrel::macos
