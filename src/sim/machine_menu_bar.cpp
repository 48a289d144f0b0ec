// Machine: menu bars becoming elements, at once or, for a large built-in one, the first time
// one of its elements is looked up.
#include "sim/machine.hpp"

#include <utility>

namespace zimbrel::sim {

void Machine::add_menu_items_locked(platform::Pid pid, std::uint64_t menu,
                                    const std::vector<MenuItemBlueprint>& items) {
  for (const auto& blueprint : items) {
    Node& item = new_node_locked(pid, menu, "AXMenuItem");
    if (blueprint.separator) {
      item.title = "";
      item.enabled = false;
      continue;
    }
    item.title = blueprint.title;
    item.enabled = blueprint.enabled;
    item.mark = blueprint.mark;
    item.toggles_mark = blueprint.toggles;
    item.opens = blueprint.opens;
    item.actions = {"AXPress", "AXCancel"};
    if (blueprint.submenu) add_menu_items_locked(pid, new_node_locked(pid, item.id, "AXMenu").id, blueprint.items);
  }
}

void Machine::add_menus_locked(platform::Pid pid, std::uint64_t bar, const MenuBarBlueprint& menus) {
  for (const auto& blueprint : menus) {
    Node& top = new_node_locked(pid, bar, "AXMenuBarItem");
    top.title = blueprint.title;
    top.actions = {"AXPress", "AXCancel"};
    add_menu_items_locked(pid, new_node_locked(pid, top.id, "AXMenu").id, blueprint.items);
  }
}

void Machine::defer_menus_locked(platform::Pid pid, std::uint64_t bar, std::size_t elements,
                                 const MenuBarBlueprint& (*blueprint)()) {
  // The ids the menus would take now are kept for them, so every element gets the id it would
  // have had if built at once.
  const std::uint64_t first = next_id;
  next_id += elements;
  deferred_menus_.emplace(bar, DeferredMenus{pid, first, elements, blueprint});
}

void Machine::build_deferred_menus_locked(std::uint64_t id) {
  for (auto it = deferred_menus_.begin(); it != deferred_menus_.end(); ++it) {
    const auto& [bar, d] = *it;
    if (id != bar && (id < d.first || id >= d.first + d.count)) continue;
    const DeferredMenus menus = d;
    const std::uint64_t bar_id = bar;
    deferred_menus_.erase(it);
    const std::uint64_t after = std::exchange(next_id, menus.first);
    add_menus_locked(menus.pid, bar_id, menus.blueprint());
    next_id = after;
    return;
  }
}

}  // namespace zimbrel::sim
