// Machine: popup menus. AXShowMenu on a trigger opens its popup (an AXWindow child of the
// application holding AXMenuItems) after a delay, only on a click, or never; an item with
// items opens its submenu; a leaf press, AXCancel or Escape closes the popup.
#include <fmt/format.h>

#include "sim/machine.hpp"

namespace zimbrel::sim {

using platform::Pid;

std::vector<std::uint64_t> Machine::popups_locked(const App& app) {
  std::vector<std::uint64_t> out;
  for (auto c : node_locked(app.app_node)->children) {
    Node* cn = node_locked(c);
    if (cn && cn->popup_trigger != 0) out.push_back(c);
  }
  return out;
}

void Machine::show_menu_locked(App& app, Node& trigger) {
  record(fmt::format("popup.show {} {}", app.bundle_id, trigger_label(&trigger)));
  auto popup = app.popups.find(trigger.popup);
  if (popup == app.popups.end() || popup->second.open != PopupOpen::delay) return;
  // One pending request per trigger: a click that opens the popup first answers it.
  trigger.show_pending = true;
  std::uint64_t id = trigger.id;
  Pid pid = app.pid;
  change_after(popup->second.delay_ms, [this, id, pid](Deliveries&) {
    App* a = app_by_pid_locked(pid);
    Node* t = node_locked(id);
    if (a != nullptr && t != nullptr && t->show_pending) open_popup_locked(*a, id);
  });
}

void Machine::open_popup_locked(App& app, std::uint64_t trigger) {
  Node* t = node_locked(trigger);
  if (t == nullptr || !app.popups.contains(t->popup)) return;
  // A new popup replaces one that is open (which may hold the trigger itself).
  for (auto open : popups_locked(app)) close_popup_locked(open);
  Node* tn = node_locked(trigger);
  if (tn == nullptr) return;
  tn->show_pending = false;
  std::uint64_t w = build_popup_menu_locked(app, app.app_node, trigger, app.popups.find(tn->popup)->second.items);
  // Items stack below the trigger, one row each, so a click at an item's place finds it.
  if (tn->position) {
    constexpr platform::Size row{200, 20};
    double y = tn->position->y + tn->size.value_or(platform::Size{0, row.height}).height;
    for (auto c : node_locked(w)->children) {
      Node* cn = node_locked(c);
      cn->position = platform::Point{tn->position->x, y};
      cn->size = row;
      y += row.height;
    }
  }
  record(fmt::format("popup.open {} {}", app.bundle_id, trigger_label(tn)));
}

void Machine::close_popup_locked(std::uint64_t popup_window) { remove_subtree_locked(popup_window); }

void Machine::cancel_popup_locked(App& app, Node& popup_window) {
  record(fmt::format("popup.cancel {} {}", app.bundle_id, trigger_label(node_locked(popup_window.popup_trigger))));
  close_popup_locked(popup_window.id);
}

void Machine::escape_popups_locked(App& app) {
  for (auto popup : popups_locked(app)) {
    Node* t = node_locked(node_locked(popup)->popup_trigger);
    record(fmt::format("popup.cancel {} {} escape", app.bundle_id, t && t->identifier ? *t->identifier : "?"));
    close_popup_locked(popup);
  }
}

std::uint64_t Machine::build_popup_menu_locked(App& app, std::uint64_t parent, std::uint64_t trigger,
                                               std::vector<PopupItem>& items) {
  Node& window = new_node_locked(app.pid, parent, "AXWindow");
  std::uint64_t wid = window.id;
  window.subrole = "AXUnknown";
  window.actions = {"AXCancel"};
  window.popup_trigger = trigger;
  for (auto& item : items) {
    Node& n = new_node_locked(app.pid, wid, "AXMenuItem");
    n.title = item.title;
    n.mark = item.mark;
    if (item.value) n.value = platform::Value(*item.value);
    n.enabled = item.enabled;
    n.actions = {"AXPress", "AXCancel"};
    n.popup_item = &item;
    n.popup_trigger = trigger;
  }
  return wid;
}

std::string Machine::popup_path_locked(const Node& item) {
  std::vector<std::string> titles;
  for (const Node* n = &item; n != nullptr && n->popup_trigger != 0; n = node_locked(n->parent)) {
    if (n->role == "AXMenuItem") titles.push_back(n->title.value_or(""));
  }
  return title_path(titles);
}

}  // namespace zimbrel::sim
