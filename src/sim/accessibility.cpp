// SimAccessibility: elements, their attributes and actions.
#include "sim/accessibility.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zimbrel::sim {

using platform::ax_fail;
using platform::AxError;
using platform::AxResult;
using platform::AxStatus;
using platform::Element;
using platform::Pid;
using platform::Value;

bool SimAccessibility::trusted() {
  std::lock_guard lock(m_.mutex);
  return m_.trusted;
}

// Never fails: an unknown or ended pid still gets an element, the node the machine supplies for
// that pid as a dead application.
Element SimAccessibility::application(Pid pid) {
  std::lock_guard lock(m_.mutex);
  if (App* app = m_.app_by_pid_locked(pid)) return Element{app->app_node};
  return Element{m_.dead_app_node_locked(pid)};
}

Element SimAccessibility::system_wide() {
  std::lock_guard lock(m_.mutex);
  return Element{m_.system_node};
}

// Permission is checked before the id, so without it even an unknown element gives api_disabled.
// Callers hold m_.mutex.
AxResult<Node*> SimAccessibility::live_locked(Element element) {
  if (!m_.trusted) return ax_fail(AxError::api_disabled);
  Node* n = m_.node_locked(element.id);
  if (n == nullptr) return ax_fail(AxError::invalid_element);
  return n;
}

AxResult<std::pair<Node*, App*>> SimAccessibility::live_in_app_locked(Element element) {
  auto n = live_locked(element);
  if (!n) return ax_fail(n.error());
  App* app = m_.app_of_node_locked(**n);
  if (app == nullptr) return ax_fail(AxError::invalid_element);
  return std::pair{*n, app};
}

AxResult<Element> SimAccessibility::element_at(Element root, platform::Point where) {
  std::lock_guard lock(m_.mutex);
  auto r = live_locked(root);
  if (!r) return ax_fail(r.error());
  // On the system-wide element the search covers the frontmost application (m_.front); on any
  // other element it covers the application that owns that element, whatever part of it the
  // element is.
  App* app = root.id == m_.system_node ? m_.app_by_pid_locked(m_.front) : m_.app_of_node_locked(**r);
  if (app == nullptr) return ax_fail(AxError::no_value);
  // Popups lie above every window.
  auto popups = m_.popups_locked(*app);
  // The last popup in the list is tried first, so a later popup wins where two overlap; only a
  // popup's direct children are tested, each with covers.
  for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
    for (auto item : m_.node_locked(*it)->children) {
      if (Node* i = m_.node_locked(item); i && covers(*i, where)) return Element{item};
    }
  }
  // The first window in windows_locked's order for which hit_test_locked returns a node wins; a
  // point on no window gives no_value.
  for (auto w : m_.windows_locked(*app)) {
    if (auto hit = m_.hit_test_locked(w, where)) return Element{hit};
  }
  return ax_fail(AxError::no_value);
}

// Lookup order matters: the node's extra map comes first, so a fixture entry overrides even
// AXRole; then the common fields; then role-specific names. A known name whose field is unset
// gives no_value, while a name matching nothing, including a role-specific name asked of another
// role, gives attribute_unsupported.
AxResult<Value> SimAccessibility::read_locked(Node& n, std::string_view name) {
  auto text = [](const std::optional<std::string>& s) -> AxResult<Value> {
    if (!s) return ax_fail(AxError::no_value);
    return Value(*s);
  };
  // Ids whose nodes are gone are dropped, so the list shows only live elements; children {4, 7, 9}
  // with node 7 removed yields [4, 9].
  auto children = [&](const std::vector<std::uint64_t>& ids) {
    std::vector<Element> out;
    for (auto c : ids) {
      if (m_.node_locked(c) != nullptr) out.push_back(Element{c});
    }
    return Value(std::move(out));
  };
  if (auto it = n.extra.find(name); it != n.extra.end()) return it->second;
  if (name == "AXRole") return Value(n.role);
  if (name == "AXSubrole") return text(n.subrole);
  if (name == "AXTitle") return text(n.title);
  if (name == "AXIdentifier") return text(n.identifier);
  if (name == "AXDescription") return text(n.description);
  if (name == "AXValue") {
    if (!n.value) return ax_fail(AxError::no_value);
    return *n.value;
  }
  if (name == "AXEnabled") return Value(n.enabled);
  if (name == "AXChildren") return children(n.children);
  if (name == "AXParent") {
    // A parent id of 0 marks a node with no parent.
    if (n.parent == 0) return ax_fail(AxError::no_value);
    return Value(Element{n.parent});
  }
  if (name == "AXPosition") {
    if (!n.position) return ax_fail(AxError::no_value);
    return Value(*n.position);
  }
  if (name == "AXSize") {
    if (!n.size) return ax_fail(AxError::no_value);
    return Value(*n.size);
  }
  if (n.role == "AXMenuItem" && name == "AXMenuItemMarkChar") return text(n.mark);
  if (n.role == "AXApplication") {
    App* app = m_.app_of_node_locked(n);
    if (app == nullptr) return ax_fail(AxError::invalid_element);
    if (name == "AXMenuBar") return Value(Element{app->menu_bar});
    if (name == "AXWindows") return children(m_.windows_locked(*app));
    // All three names answer with the focused window; focused_window of 0 means the application
    // has none.
    if (name == "AXFocusedWindow" || name == "AXMainWindow" || name == "AXFocusedUIElement") {
      if (app->focused_window == 0) return ax_fail(AxError::no_value);
      return Value(Element{app->focused_window});
    }
    if (name == "AXFrontmost") return Value(app->pid == m_.front);
  }
  if (n.role == "AXWindow") {
    if (name == "AXCloseButton") {
      // Only direct children are searched, and the first with subrole AXCloseButton is returned.
      for (auto c : n.children) {
        Node* cn = m_.node_locked(c);
        if (cn && cn->subrole == "AXCloseButton") return Value(Element{c});
      }
      return ax_fail(AxError::no_value);
    }
    if (name == "AXMain" || name == "AXFocused") {
      App* app = m_.app_of_node_locked(n);
      // True only for the window that is its application's focused_window, so AXMain and AXFocused
      // always agree.
      return Value(app != nullptr && app->focused_window == n.id);
    }
    if (name == "AXMinimized") return Value(false);
  }
  return ax_fail(AxError::attribute_unsupported);
}

AxResult<Value> SimAccessibility::attribute(Element element, std::string_view name) {
  std::lock_guard lock(m_.mutex);
  auto n = live_locked(element);
  if (!n) return ax_fail(n.error());
  return read_locked(**n, name);
}

// One lock and one liveness check cover the whole batch; each name then gets its own result, so an
// unsupported name becomes an error entry while the others still read. An empty span yields an
// empty vector.
AxResult<std::vector<AxResult<Value>>> SimAccessibility::attributes(Element element,
                                                                    std::span<const std::string_view> names) {
  std::lock_guard lock(m_.mutex);
  auto n = live_locked(element);
  if (!n) return ax_fail(n.error());
  std::vector<AxResult<Value>> out;
  out.reserve(names.size());
  for (auto name : names) out.push_back(read_locked(**n, name));
  return out;
}

// Answers from the role alone: applications report their focus names and AXFrontmost, windows
// AXMain and AXFocused, and any other node AXValue only when value_settable. Unknown names give
// false, not an error.
AxResult<bool> SimAccessibility::settable(Element element, std::string_view name) {
  std::lock_guard lock(m_.mutex);
  auto live = live_locked(element);
  if (!live) return ax_fail(live.error());
  Node* n = *live;
  if (n->role == "AXApplication") return name == "AXFocusedWindow" || name == "AXMainWindow" || name == "AXFrontmost";
  if (n->role == "AXWindow") return name == "AXMain" || name == "AXFocused";
  return name == "AXValue" && n->value_settable;
}

AxStatus SimAccessibility::set_attribute(Element element, std::string_view name, const Value& value) {
  Machine::Deliveries out;
  AxStatus result;
  {
    std::lock_guard lock(m_.mutex);
    auto live = live_in_app_locked(element);
    if (!live) return ax_fail(live.error());
    auto [n, app] = *live;
    if (n->role == "AXApplication" && (name == "AXFocusedWindow" || name == "AXMainWindow")) {
      const Element* w = value.element();
      Node* wn = w ? m_.node_locked(w->id) : nullptr;
      // The value must name a live window of this same application; a non-element value, a gone
      // node, another role or another application's window all give illegal_argument.
      if (wn == nullptr || wn->role != "AXWindow" || wn->pid != app->pid) return ax_fail(AxError::illegal_argument);
      m_.record(fmt::format("window.focus {} {} {}", app->bundle_id, name, wn->title.value_or("")));
      m_.focus_window_locked(*app, w->id, out);
    } else if (n->role == "AXApplication" && name == "AXFrontmost") {
      // A false or non-boolean value is accepted and changes nothing; the same holds for the
      // window case below.
      if (value.boolean() && *value.boolean()) m_.set_front_locked(app->pid);
    } else if (n->role == "AXWindow" && (name == "AXMain" || name == "AXFocused")) {
      if (value.boolean() && *value.boolean()) {
        m_.record(fmt::format("window.focus {} {} {}", app->bundle_id, name, n->title.value_or("")));
        m_.focus_window_locked(*app, n->id, out);
      }
    } else if (name == "AXValue" && n->value_settable) {
      // Stored as given, with no check against the type of the previous value.
      n->value = value;
      // The journal shows a string as is, an integer in decimal, anything else as ?; integer 42 is
      // recorded as value=42.
      std::string shown = value.string() ? *value.string() : value.integer() ? std::to_string(*value.integer()) : "?";
      m_.record(fmt::format("ax.set {} {} value={}", app->bundle_id, label_of(*n), journal_escape(shown)));
    } else {
      result = ax_fail(AxError::attribute_unsupported);
    }
  }
  m_.deliver(std::move(out));
  return result;
}

AxResult<std::vector<std::string>> SimAccessibility::action_names(Element element) {
  std::lock_guard lock(m_.mutex);
  auto n = live_locked(element);
  if (!n) return ax_fail(n.error());
  return (*n)->actions;
}

// The action must appear in the node's actions before anything runs; a listed action with no case
// below is only journaled as ax.perform and succeeds.
AxStatus SimAccessibility::perform(Element element, std::string_view action) {
  Machine::Deliveries out;
  AxStatus result;
  {
    std::lock_guard lock(m_.mutex);
    auto live = live_in_app_locked(element);
    if (!live) return ax_fail(live.error());
    auto [n, app] = *live;
    if (std::find(n->actions.begin(), n->actions.end(), action) == n->actions.end()) {
      return ax_fail(AxError::action_unsupported);
    }
    if (action == "AXPress") {
      // press_locked's status becomes the call's result; the other cases leave it at success.
      result = m_.press_locked(*app, *n, out);
    } else if (action == "AXRaise" && n->role == "AXWindow") {
      m_.record(fmt::format("window.raise {} {}", app->bundle_id, n->title.value_or("")));
      m_.focus_window_locked(*app, n->id, out);
    } else if (action == "AXShowMenu") {
      m_.show_menu_locked(*app, *n);
    } else if (action == "AXCancel" && n->role == "AXWindow" && n->popup_trigger != 0) {
      m_.cancel_popup_locked(*app, *n);
    } else {
      m_.record(fmt::format("ax.perform {} {} {}", app->bundle_id, action, label_of(*n)));
    }
  }
  m_.deliver(std::move(out));
  return result;
}

AxStatus SimAccessibility::set_timeout(Element element, double seconds) {
  std::lock_guard lock(m_.mutex);
  // An element that is gone takes the timeout and forgets it; a number never given is refused.
  if (element.id == 0 || element.id >= m_.next_id) return ax_fail(AxError::illegal_argument);
  if (Node* n = m_.node_locked(element.id)) n->timeout = seconds;
  return {};
}

AxResult<Pid> SimAccessibility::pid(Element element) {
  std::lock_guard lock(m_.mutex);
  Node* n = m_.node_locked(element.id);
  // No permission check; a gone node or one carrying no_pid gives invalid_element.
  if (n == nullptr || n->pid == platform::no_pid) return ax_fail(AxError::invalid_element);
  return n->pid;
}

}  // namespace zimbrel::sim
