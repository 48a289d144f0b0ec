// Machine: what AXPress does, by role. A menu-bar item journals its path, flips its mark when
// it toggles and opens a window when it opens one; a popup item opens its submenu, or journals
// and closes the popup; buttons journal, check boxes flip their value, close buttons close
// their window. A disabled element is not pressed.
#include <fmt/format.h>

#include "sim/machine.hpp"

namespace zimbrel::sim {

using platform::ax_fail;
using platform::AxError;
using platform::AxStatus;

namespace {

void flip_mark(std::optional<std::string>& mark) {
  if (mark) {
    mark.reset();
  } else {
    mark.emplace("✓");
  }
}

}  // namespace

AxStatus Machine::press_locked(App& app, Node& n, Deliveries& out) {
  if (n.role == "AXMenuItem" && n.popup_item != nullptr) {
    if (!n.enabled) return ax_fail(AxError::cannot_complete);
    PopupItem& item = *n.popup_item;
    std::string trigger = trigger_label(node_locked(n.popup_trigger));
    if (!item.items.empty()) {
      if (!item.submenu_opens) return {};
      for (auto c : n.children) {
        if (node_locked(c) != nullptr) return {};
      }
      build_popup_menu_locked(app, n.id, n.popup_trigger, item.items);
      record(fmt::format("popup.submenu {} {} {}", app.bundle_id, trigger, popup_path_locked(n)));
      return {};
    }
    record(fmt::format("popup.press {} {} {}", app.bundle_id, trigger, popup_path_locked(n)));
    if (item.toggles) flip_mark(item.mark);
    std::uint64_t top = n.id;
    for (Node* p = &n; p != nullptr && p->popup_trigger != 0; p = node_locked(p->parent)) top = p->id;
    close_popup_locked(top);
    return {};
  }
  if (n.role == "AXMenuItem") {
    if (!n.enabled) return ax_fail(AxError::cannot_complete);
    record(fmt::format("menu.press {} {}", app.bundle_id, menu_path_locked(n)));
    if (n.toggles_mark) flip_mark(n.mark);
    if (!n.opens.empty()) open_named_window_locked(app, n.opens, out);
    return {};
  }
  if (!n.enabled) return ax_fail(AxError::cannot_complete);
  std::uint64_t window = owning_window_locked(n.id);
  Node* w = node_locked(window);
  std::string where = w ? w->title.value_or("") : "";
  if (n.role == "AXButton" && n.subrole == "AXCloseButton") {
    if (window != 0) close_window_locked(app, window, out);
    return {};
  }
  if (n.role == "AXButton") {
    record(fmt::format("button.press {} {}>{}", app.bundle_id, where, label_of(n)));
  } else if (n.role == "AXCheckBox") {
    std::int64_t v = n.value && n.value->integer() ? *n.value->integer() : 0;
    n.value = platform::Value(std::int64_t{v != 0 ? 0 : 1});
    record(fmt::format("checkbox.press {} {}>{} value={}", app.bundle_id, where, label_of(n), v != 0 ? 0 : 1));
  } else {
    record(fmt::format("ax.press {} {} {}", app.bundle_id, n.role, label_of(n)));
  }
  if (!n.opens.empty()) open_template_locked(app, n.opens, out);
  if (n.closes_window && window != 0) close_window_locked(app, window, out);
  return {};
}

std::string Machine::menu_path_locked(const Node& item) {
  std::vector<std::string> titles;
  for (const Node* n = &item; n != nullptr && n->role != "AXMenuBar"; n = node_locked(n->parent)) {
    if (n->role == "AXMenuItem" || n->role == "AXMenuBarItem") titles.push_back(n->title.value_or(""));
  }
  return title_path(titles);
}

}  // namespace zimbrel::sim
