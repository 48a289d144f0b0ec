/*
 * Helpers that turn an element into the text of journal lines, and that test whether its frame
 * holds a screen point.
 */
#include "sim/node.hpp"

namespace zimbrel::sim {

// An empty title or identifier is passed over, but a description is used even when empty.
std::string label_of(const Node& n) {
  if (n.title && !n.title->empty()) return *n.title;
  if (n.identifier && !n.identifier->empty()) return *n.identifier;
  if (n.description) return *n.description;
  return "";
}

std::string trigger_label(const Node* trigger) {
  if (trigger == nullptr) return "?";
  // Unlike label_of, an empty identifier is used as it stands.
  std::string s = trigger->identifier.value_or(trigger->title.value_or("?"));
  if (trigger->value && trigger->value->string()) s += "(" + *trigger->value->string() + ")";
  return s;
}

// The frame is half-open: with x 10 and width 5 it holds x 10 through 14, not 15.
bool covers(const Node& n, platform::Point p) {
  return n.position && n.size && p.x >= n.position->x && p.y >= n.position->y && p.x < n.position->x + n.size->width &&
         p.y < n.position->y + n.size->height;
}

// Walks the list backwards, so {"Open", "File"} becomes "File>Open".
std::string title_path(const std::vector<std::string>& item_first) {
  std::string out;
  for (auto it = item_first.rbegin(); it != item_first.rend(); ++it) {
    if (!out.empty()) out += '>';
    out += *it;
  }
  return out;
}

}  // namespace zimbrel::sim
