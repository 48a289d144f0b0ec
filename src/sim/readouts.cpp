// Person: what a person reads off the machine (element trees, the status menu, the key tap,
// the applications, the pasteboard, the headless windows), as the desktop's socket prints it.
#include <fmt/format.h>

#include "sim/person.hpp"
#include "sim/shell.hpp"

namespace zimbrel::sim {

using platform::MenuAction;
using platform::Rect;
using platform::UiValue;
using platform::ViewKind;

namespace {

// Writes one line per element and then its children in order, each level indented two more spaces.
// The line holds the role, "/subrole", the escaped quoted title, id=, desc=, val= (quoted for
// strings, bare for integers, absent for other kinds), mark=, "disabled" and the frame, then the
// actions. An id with no node writes nothing for itself or its subtree. Callers hold the machine's
// mutex.
void dump_tree_locked(Machine& m, std::string& out, std::uint64_t id, int depth) {
  Node* n = m.node_locked(id);
  if (n == nullptr) return;
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + n->role;
  if (n->subrole) out += "/" + *n->subrole;
  if (n->title) out += fmt::format(" \"{}\"", journal_escape(*n->title));
  if (n->identifier) out += " id=" + *n->identifier;
  if (n->description) out += fmt::format(" desc=\"{}\"", journal_escape(*n->description));
  if (n->value) {
    if (auto* s = n->value->string())
      out += fmt::format(" val=\"{}\"", journal_escape(*s));
    else if (auto i = n->value->integer())
      out += fmt::format(" val={}", *i);
  }
  if (n->mark) out += fmt::format(" mark=\"{}\"", *n->mark);
  if (!n->enabled) out += " disabled";
  // The frame appears only when both position and size are known, rounded by {:.0f}: x 10.6, y 20,
  // 80x24 prints " @(11,20) 80x24".
  if (n->position && n->size) {
    out +=
        fmt::format(" @({:.0f},{:.0f}) {:.0f}x{:.0f}", n->position->x, n->position->y, n->size->width, n->size->height);
  }
  if (!n->actions.empty()) {
    out += "  actions:";
    for (auto& a : n->actions) out += " " + a;
  }
  out += '\n';
  for (auto c : n->children) dump_tree_locked(m, out, c, depth + 1);
}

const char* kind_name(ViewKind k) {
  switch (k) {
    case ViewKind::window: return "window";
    case ViewKind::view: return "view";
    case ViewKind::scroll_view: return "scroll_view";
    case ViewKind::table_view: return "table_view";
    case ViewKind::table_column: return "table_column";
    case ViewKind::search_field: return "search_field";
    case ViewKind::text_field: return "text_field";
    case ViewKind::button: return "button";
    case ViewKind::menu: return "menu";
    case ViewKind::menu_item: return "menu_item";
  }
  // Reached only for a ViewKind outside the listed cases.
  return "?";
}

// Renders a property by its alternative. Strings are quoted and escaped, bools print true/false,
// doubles and rects use {:g} (2.0 prints "2"), and text runs print as ["text"(font,colour)...].
std::string prop_text(const UiValue& v) {
  struct {
    std::string operator()(const std::string& s) { return "\"" + journal_escape(s) + "\""; }
    std::string operator()(bool b) { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) { return std::to_string(i); }
    std::string operator()(double d) { return fmt::format("{:g}", d); }
    std::string operator()(const Rect& r) { return fmt::format("{:g},{:g} {:g}x{:g}", r.x, r.y, r.width, r.height); }
    std::string operator()(const std::vector<platform::TextRun>& runs) {
      std::string out = "[";
      for (auto& r : runs) out += fmt::format("\"{}\"({},{})", journal_escape(r.text), r.font, r.colour);
      return out + "]";
    }
  } visit;
  return std::visit(visit, v);
}

// Writes one line per view. Windows add visible=, key= and their first responder's kind, every
// view adds its props as key=value in map order, and table views add rows=, selected= and each
// sort key.
void dump_views_locked(Machine& m, std::string& out, std::uint64_t id, int depth) {
  ViewRec* v = m.view_locked(id);
  if (v == nullptr) return;
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
  out += kind_name(v->kind);
  if (v->kind == ViewKind::window) out += fmt::format(" visible={} key={}", v->visible ? 1 : 0, v->key ? 1 : 0);
  // A first responder of 0 means none and prints nothing. An id that no longer resolves prints
  // "?".
  if (v->kind == ViewKind::window && v->first_responder != 0) {
    ViewRec* fr = m.view_locked(v->first_responder);
    out += fmt::format(" first_responder={}", fr ? kind_name(fr->kind) : "?");
  }
  for (auto& [k, val] : v->props) out += fmt::format(" {}={}", k, prop_text(val));
  if (v->kind == ViewKind::table_view) {
    out += fmt::format(" rows={} selected={}", v->cells.size(), v->selected);
    for (auto& d : v->sort) out += fmt::format(" sort={}:{}", d.key, d.ascending ? "asc" : "desc");
  }
  out += '\n';
  for (auto c : v->children) dump_views_locked(m, out, c, depth + 1);
  // A table's rows come after its child views, one level deeper than the table, with each cell
  // escaped and preceded by " | ".
  if (v->kind == ViewKind::table_view) {
    for (std::size_t r = 0; r < v->cells.size(); ++r) {
      out += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + fmt::format("row {}:", r);
      for (auto& cell : v->cells[r]) out += " | " + journal_escape(cell);
      out += '\n';
    }
  }
}

}  // namespace

// Answers "not running" for an unknown application. Otherwise it writes a header with the pid and
// the focused window's title (empty when focused_window is 0) and then the element tree from the
// application's node.
std::expected<std::string, std::string> Person::tree(std::string_view bundle_id) {
  std::lock_guard lock(m_.mutex);
  App* app = m_.app_by_bundle_locked(bundle_id, true);
  if (app == nullptr) return std::unexpected(std::string("not running"));
  std::string out = fmt::format("pid={} focused=\"{}\"\n", app->pid,
                                app->focused_window ? m_.node_locked(app->focused_window)->title.value_or("") : "");
  dump_tree_locked(m_, out, app->app_node, 0);
  return out;
}

std::string Person::status_menu_text() {
  std::lock_guard lock(m_.mutex);
  // An empty image or title prints "-" so that the fields stay in place.
  std::string out = fmt::format("item image={} title={}\n", m_.status_image.empty() ? "-" : m_.status_image,
                                m_.status_title.empty() ? "-" : m_.status_title);
  for (std::size_t i = 0; i < m_.status_menu.size(); ++i) {
    auto& e = m_.status_menu[i];
    if (e.separator) {
      out += fmt::format("{} separator\n", i);
      continue;
    }
    // Entries are numbered by their position in the menu. "enabled" is derived from having an
    // action other than none, and modifiers print in hex.
    out += fmt::format("{} tag={} state={} enabled={} alternate={} key=\"{}\" mods={:#x} title=\"{}\"\n", i, e.tag,
                       check_state_name(e.state), e.action != MenuAction::none ? 1 : 0, e.alternate ? 1 : 0,
                       e.key_equivalent, e.key_modifiers, e.title);
  }
  return out;
}

std::string Person::tap_text() {
  std::lock_guard lock(m_.mutex);
  // Only the first tap in the map is reported. With none registered the answer is "tap none".
  if (m_.taps.empty()) return "tap none\n";
  auto& t = m_.taps.begin()->second;
  return fmt::format("tap exists=1 enabled={} run_loop={} mask={:#x}\n", t.enabled ? 1 : 0, t.in_run_loop ? 1 : 0,
                     t.mask);
}

std::string Person::apps_text() {
  std::lock_guard lock(m_.mutex);
  std::string out;
  for (auto& app : m_.apps) {
    // front is 1 only for a running application whose pid is the machine's front pid, so a quit
    // application that kept the front pid prints 0.
    out += fmt::format("{} pid={} installed={} running={} front={} {}\n", app.bundle_id, app.pid, app.installed ? 1 : 0,
                       app.running ? 1 : 0, (app.running && app.pid == m_.front) ? 1 : 0, app.name);
  }
  return out;
}

std::optional<std::string> Person::pasteboard() {
  std::lock_guard lock(m_.mutex);
  // Copies the pasteboard under the lock. It is nullopt when nothing was put there.
  return m_.pasteboard;
}

namespace {

// The pasteboard prints quoted and escaped, or as "-" when there is none.
std::string app_line_locked(Machine& m) {
  return fmt::format("app hidden={} pasteboard={}\n", m.hidden ? 1 : 0,
                     m.pasteboard ? "\"" + journal_escape(*m.pasteboard) + "\"" : std::string("-"));
}

}  // namespace

std::expected<std::string, std::string> Person::window_text(std::string_view title) {
  std::lock_guard lock(m_.mutex);
  // Takes the first window in the views map whose title prop matches exactly. A later window with
  // the same title is not reached.
  for (auto& [id, v] : m_.views) {
    if (v.kind != ViewKind::window || text_prop(v, "title") != title) continue;
    std::string out = app_line_locked(m_);
    dump_views_locked(m_, out, id, 0);
    return out;
  }
  return std::unexpected(std::string("no such window"));
}

std::string Person::ui_text() {
  std::lock_guard lock(m_.mutex);
  std::string out = app_line_locked(m_);
  // Every window view is dumped whether visible or not, then the popped menu, when its id is not
  // 0, after the word "popped".
  for (auto& [id, v] : m_.views) {
    if (v.kind == ViewKind::window) dump_views_locked(m_, out, id, 0);
  }
  if (m_.popped_menu != 0) {
    out += "popped ";
    dump_views_locked(m_, out, m_.popped_menu, 0);
  }
  return out;
}

}  // namespace zimbrel::sim
