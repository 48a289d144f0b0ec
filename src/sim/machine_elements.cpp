// Machine: the accessibility elements, their lifetimes and hit testing.
#include "sim/machine.hpp"

namespace zimbrel::sim {

using platform::Pid;

Node* Machine::node_locked(std::uint64_t id) {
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

void Machine::kill_subtree_locked(std::uint64_t id) {
  Node* n = node_locked(id);
  if (n == nullptr || !n->alive) return;
  n->alive = false;
  for (auto child : n->children) kill_subtree_locked(child);
}

std::uint64_t Machine::dead_app_node_locked(Pid pid) {
  auto it = dead_app_nodes.find(pid);
  if (it != dead_app_nodes.end()) return it->second;
  Node& n = new_node_locked(pid, 0, "AXApplication");
  n.alive = false;
  dead_app_nodes[pid] = n.id;
  return n.id;
}

std::uint64_t Machine::owning_window_locked(std::uint64_t id) {
  for (Node* n = node_locked(id); n != nullptr; n = node_locked(n->parent)) {
    if (n->role == "AXWindow" && n->popup_trigger == 0) return n->id;
  }
  return 0;
}

std::uint64_t Machine::hit_test_locked(std::uint64_t id, platform::Point where) {
  Node* n = node_locked(id);
  if (n == nullptr || !n->alive || !covers(*n, where)) return 0;
  for (auto child : n->children) {
    if (auto hit = hit_test_locked(child, where)) return hit;
  }
  return id;
}

}  // namespace zimbrel::sim
