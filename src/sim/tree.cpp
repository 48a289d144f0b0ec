// SimDesktop: the element tree of an application as text, for people and tests.
#include <fmt/format.h>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

// Appends one line per live node, indented two spaces per depth, then recurses into its children
// in order. A dead or unknown node skips its whole subtree.
void SimDesktop::dump_locked(std::string& out, std::uint64_t id, int depth) {
  Node* n = node_locked(id);
  if (n == nullptr || !n->alive) return;
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + n->role;
  if (n->subrole) out += "/" + *n->subrole;
  if (n->title) out += fmt::format(" \"{}\"", journal_escape(*n->title));
  if (n->identifier) out += " id=" + *n->identifier;
  if (n->description) out += fmt::format(" desc=\"{}\"", journal_escape(*n->description));
  if (n->value) {
    // A string value is quoted and escaped and an integer is written bare; any other kind of value
    // is left out.
    if (auto* s = n->value->string()) out += fmt::format(" val=\"{}\"", journal_escape(*s));
    else if (auto i = n->value->integer()) out += fmt::format(" val={}", *i);
  }
  if (n->mark) out += fmt::format(" mark=\"{}\"", *n->mark);
  if (!n->enabled) out += " disabled";
  if (n->position && n->size) {
    // Position and size print only together, rounded to whole points, e.g. @(10,20) 300x200.
    out += fmt::format(" @({:.0f},{:.0f}) {:.0f}x{:.0f}", n->position->x, n->position->y, n->size->width, n->size->height);
  }
  if (!n->actions.empty()) {
    out += "  actions:";
    for (auto& a : n->actions) out += " " + a;
  }
  out += '\n';
  for (auto c : n->children) dump_locked(out, c, depth + 1);
}

std::expected<std::string, std::string> SimDesktop::tree(std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  App* app = app_by_bundle_locked(bundle_id, true);
  if (app == nullptr) return std::unexpected(std::string("not running"));
  std::string out = fmt::format("pid={} focused=\"{}\"\n", app->pid,
                                app->focused_window ? node_locked(app->focused_window)->title.value_or("") : "");
  dump_locked(out, app->app_node, 0);
  return out;
}

}  // namespace zimbrel::sim
