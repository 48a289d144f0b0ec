// Machine: the accessibility elements, their lifetimes and hit testing.
#include "sim/machine.hpp"

namespace zimbrel::sim {

using platform::Pid;

Node* Machine::node_locked(std::uint64_t id) {
  if (!deferred_menus_.empty()) build_deferred_menus_locked(id);
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : &it->second;
}

Node& Machine::new_node_locked(Pid pid, std::uint64_t parent, std::string role) {
  std::uint64_t id = next_id++;
  Node& n = nodes[id];
  n.id = id;
  n.pid = pid;
  n.parent = parent;
  n.role = std::move(role);
  if (Node* p = node_locked(parent)) p->children.push_back(id);
  return n;
}

void Machine::remove_subtree_locked(std::uint64_t id) {
  Node* n = node_locked(id);
  if (n == nullptr) return;
  if (Node* p = node_locked(n->parent)) std::erase(p->children, id);
  // Depth first from a list of ids, so no reference into the map outlives an erase.
  std::vector<std::uint64_t> doomed{id};
  while (!doomed.empty()) {
    const std::uint64_t next = doomed.back();
    doomed.pop_back();
    deferred_menus_.erase(next);  // a bar whose menus were never made takes their ids with it
    auto it = nodes.find(next);
    if (it == nodes.end()) continue;
    doomed.insert(doomed.end(), it->second.children.begin(), it->second.children.end());
    nodes.erase(it);
  }
}

std::uint64_t Machine::dead_app_node_locked(Pid pid) {
  auto it = dead_app_nodes.find(pid);
  if (it != dead_app_nodes.end()) return it->second;
  // A number no element has: it reads as invalid, and the same one every time for this process.
  const std::uint64_t id = next_id++;
  dead_app_nodes[pid] = id;
  return id;
}

std::uint64_t Machine::owning_window_locked(std::uint64_t id) {
  for (Node* n = node_locked(id); n != nullptr; n = node_locked(n->parent)) {
    if (n->role == "AXWindow" && n->popup_trigger == 0) return n->id;
  }
  return 0;
}

std::uint64_t Machine::hit_test_locked(std::uint64_t id, platform::Point where) {
  Node* n = node_locked(id);
  if (n == nullptr || !covers(*n, where)) return 0;
  for (auto child : n->children) {
    if (auto hit = hit_test_locked(child, where)) return hit;
  }
  return id;
}

}  // namespace zimbrel::sim
