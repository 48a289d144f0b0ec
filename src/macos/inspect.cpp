/*
 * Writes readable dumps of other applications' accessibility elements through the log. Tree and
 * element reads go through ax::port, and dump_node recurses over one batched attribute read per
 * node. Popup listing reuses the cached trigger search and the popup helpers to open a menu.
 * dump_popup_tree walks its items and submenus, and the popup is dismissed afterwards with
 * AXCancel and Escape.
 */
#include "macos/inspect.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "base/log.hpp"
#include "macos/ax.hpp"
#include "macos/element_search.hpp"
#include "macos/popup.hpp"
#include "macos/popup_menu.hpp"

namespace zimbrel::macos {

namespace {

using platform::Element;

// Conversion buffers of the dumps, in bytes.
constexpr std::size_t short_text = 128;  // role, subrole, identifier
// Texts longer than these are not shown in full: value_text and fit both receive the limit.
constexpr std::size_t long_text = 256;   // title, description, value
constexpr std::size_t action_text = 64;  // one action name

// Both are set as the application element's messaging time-out, so a hung application stalls a
// dump or a look-up only briefly.
constexpr double tree_timeout_s = 0.5;
constexpr double find_timeout_s = 0.3;

// An attribute when it is a text that fits `buffer`, else "".
std::string text_or_empty(Element e, std::string_view attribute, std::size_t buffer = long_text) {
  return ax::fit(ax::text(e, attribute).value_or(""), buffer);
}

// " actions: A B" for an element whose actions can be read (and, unless `always`, has any).
std::string actions_text(Element e, bool always) {
  auto names = ax::port().action_names(e);
  // An unreadable action list gives nothing; an empty one gives nothing unless always, and then
  // shows as a bare "  actions:".
  if (!names || (names->empty() && !always)) return {};
  std::string out = "  actions:";
  for (auto& name : *names) out += " " + log::escaped(ax::fit(name, action_text));
  return out;
}

void dump_node(std::string& out, Element e, int depth, int max_depth, bool show_actions) {
  static constexpr std::array<std::string_view, 9> names{"AXRole",        "AXSubrole",    "AXTitle",
                                                         "AXDescription", "AXIdentifier", "AXValue",
                                                         "AXPosition",    "AXSize",       "AXChildren"};
  // All nine attributes come in one request; a node whose request fails is left out together with
  // everything below it.
  auto read = ax::port().attributes(e, names);
  if (!read) return;
  const auto& a = *read;
  auto role = ax::value_text(a[0], short_text);
  auto subrole = ax::value_text(a[1], short_text);
  auto title = ax::value_text(a[2], long_text);
  auto description = ax::value_text(a[3], long_text);
  auto identifier = ax::value_text(a[4], short_text);
  auto value = ax::value_text(a[5], long_text);
  // Two spaces per level, so a node at depth 3 starts six spaces in.
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
  out += role.empty() ? "?" : log::escaped(role);
  if (!subrole.empty()) out += "/" + log::escaped(subrole);
  if (!title.empty()) out += log::format(" \"{}\"", title);
  if (!description.empty()) out += log::format(" desc=\"{}\"", description);
  if (!identifier.empty()) out += " id=" + log::escaped(identifier);
  if (!value.empty()) out += log::format(" val=\"{}\"", value);
  // The position is shown only when it reads as a point, and a size that cannot be read shows as a
  // default Size.
  if (a[6] && a[6]->point() != nullptr) {
    const platform::Point p = *a[6]->point();
    const platform::Size s = a[7] && a[7]->size() != nullptr ? *a[7]->size() : platform::Size{};
    out += fmt::format(" @({:.0f},{:.0f}) {:.0f}x{:.0f}", p.x, p.y, s.width, s.height);
  }
  if (show_actions) out += actions_text(e, false);
  out += '\n';
  // A negative max_depth never stops the walk; with max_depth 2, depths 0, 1 and 2 are printed and
  // depth 2 does not descend.
  if (max_depth >= 0 && depth >= max_depth) return;
  if (!a[8] || a[8]->elements() == nullptr) return;
  for (auto child : *a[8]->elements()) dump_node(out, child, depth + 1, max_depth, show_actions);
}

void dump_popup_tree(std::string& out, Element menu, int depth) {
  for (auto child : ax::children(menu)) {
    // Only menu items are listed; other children of the menu are passed over.
    if (ax::text(child, "AXRole") != "AXMenuItem") continue;
    auto raw = ax::text(child, "AXTitle");
    std::string title = raw ? normalize_item_title(*raw) : std::string();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    // An item whose title is empty after normalizing prints as "(separator)".
    out += log::format("{}{}\n", ax_menu_item_checked(child) ? "[x] " : "- ", title.empty() ? "(separator)" : title);
    // A submenu is listed beneath its item, one level deeper.
    if (auto sub = ax_copy_submenu_window(child)) dump_popup_tree(out, *sub, depth + 1);
  }
}

// The application element of the first running instance, with its messaging time-out set;
// nothing when none runs.
std::optional<Element> app_element(std::string_view bundle_id, double timeout_s) {
  platform::Pid pid = ax::first_pid(bundle_id);
  // Pids below 1 mean no instance runs.
  if (pid < 1) return std::nullopt;
  Element app = ax::port().application(pid);
  if (!app) return std::nullopt;
  (void)ax::port().set_timeout(app, timeout_s);
  return app;
}

}  // namespace

void debug_focused_ui_element() {
  auto front = platform::get().workspace.frontmost();
  if (!front) return log::write("No frontmost app\n");
  Element app = ax::port().application(front->pid);
  if (!app) return log::write("No AX app ref\n");
  auto focused = ax::element(app, "AXFocusedUIElement");
  if (!focused) return log::write("No focused element\n");
  log::print("  role: {}\n  subrole: {}\n  title: {}\n  description: {}\n", text_or_empty(*focused, "AXRole"),
             text_or_empty(*focused, "AXSubrole"), text_or_empty(*focused, "AXTitle"),
             text_or_empty(*focused, "AXDescription"));
}

void ax_dump_tree(std::string_view bundle_id, int max_depth, int delay_ms, bool show_actions) {
  if (delay_ms > 0) platform::get().clock.sleep_ms(delay_ms);
  platform::Pid pid = ax::first_pid(bundle_id);
  // The delay, when above 0, has already passed before the pid is looked up.
  if (pid <= 0) return log::print("ax_dump_tree: no pid for {}\n", bundle_id);
  Element app = ax::port().application(pid);
  if (!app) return log::write("ax_dump_tree: no AX app ref\n");
  (void)ax::port().set_timeout(app, tree_timeout_s);
  std::string out = log::format("=== AX tree: {} (pid {}) ===\n", bundle_id, pid);
  dump_node(out, app, 0, max_depth, show_actions);
  out += "=== end AX tree ===\n";
  log::write(out);
}

FoundById ax_describe_by_id(std::string_view bundle_id, std::string_view id) {
  auto app = app_element(bundle_id, find_timeout_s);
  // A missing application gives found false and an empty line, which ax_find_by_id then does not
  // write.
  if (!app) return {};
  // No AXShowMenu requirement here, so any element with the identifier qualifies.
  auto found = ax_copy_element_by_id(*app, id, std::nullopt, false);
  if (!found) return {.found = false, .line = log::format("ax_find_by_id: '{}' not found\n", id)};
  return {.found = true,
          .line = log::format("ax_find_by_id: '{}' -> role={} title=\"{}\" desc=\"{}\"\n", id,
                              ax::text(*found, "AXRole").value_or("?"), ax::text(*found, "AXTitle").value_or(""),
                              ax::text(*found, "AXDescription").value_or(""))};
}

bool ax_find_by_id(std::string_view bundle_id, std::string_view id) {
  FoundById found = ax_describe_by_id(bundle_id, id);
  if (!found.line.empty()) log::write(found.line);
  return found.found;
}

void ax_probe_mouse() {
  auto& p = platform::get();
  // An unreadable pointer position falls back to a default Point, and the probe is made there.
  const platform::Point at = p.input.mouse_location().value_or(platform::Point{});
  auto hit = ax::port().element_at(ax::port().system_wide(), at);
  // Both a failed hit test and a successful one that yields no element end here; the error code is
  // printed as 0 in the second case.
  if (!hit || !*hit) {
    return log::print("ax_probe_mouse: nothing at ({:.0f},{:.0f}) err {}\n", at.x, at.y,
                      hit ? 0 : platform::ax_code(hit.error()));
  }
  auto read = [&](std::string_view name) { return ax::text(*hit, name).value_or(""); };
  log::print("ax_probe_mouse @({:.0f},{:.0f}): role={} sub={} id={} title=\"{}\" desc=\"{}\"{}\n", at.x, at.y,
             read("AXRole"), read("AXSubrole"), read("AXIdentifier"), read("AXTitle"), read("AXDescription"),
             actions_text(*hit, true));
}

void ax_dump_popup_by_id(std::string_view bundle_id, std::string_view id, std::string_view match, int timeout_ms) {
  auto app = app_element(bundle_id, find_timeout_s);
  if (!app) return;
  std::optional<std::string_view> value;
  // An empty match means the trigger is found by identifier alone.
  if (!match.empty()) value = match;
  auto trigger = ax_copy_cached_trigger(*app, bundle_id, id, value);
  if (!trigger) return log::print("ax_dump_popup: trigger '{}' not found\n", id);
  auto popup = ax_copy_open_popup_for_trigger(*app, *trigger, timeout_ms);
  if (!popup) return log::print("ax_dump_popup: '{}' popup did not appear\n", id);
  std::string out = log::format("=== popup id={} ===\n", id);
  dump_popup_tree(out, *popup, 0);
  out += log::format("=== end popup id={} ===\n", id);
  log::write(out);
  (void)ax::port().perform(*popup, "AXCancel");
  if (auto pid = ax::port().pid(*app)) ax_send_escape(*pid);
}

}  // namespace zimbrel::macos
