// SimDesktop: the accessibility port over the applications' element trees.
#include <fmt/format.h>

#include <algorithm>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

using platform::AxError;
using platform::AxResult;
using platform::AxStatus;
using platform::Element;
using platform::Pid;
using platform::Value;
using platform::ax_fail;

namespace {

std::string label_of(const Node& n) {
  if (n.title && !n.title->empty()) return *n.title;
  if (n.identifier && !n.identifier->empty()) return *n.identifier;
  if (n.description) return *n.description;
  return "";
}

std::string trigger_label(const Node* t) {
  if (t == nullptr) return "?";
  std::string s = t->identifier.value_or(t->title.value_or("?"));
  if (t->value && t->value->string()) s += "(" + *t->value->string() + ")";
  return s;
}

bool contains(const Node& n, platform::Point p) {
  return n.position && n.size && p.x >= n.position->x && p.y >= n.position->y &&
         p.x < n.position->x + n.size->width && p.y < n.position->y + n.size->height;
}

}  // namespace

bool SimDesktop::trusted() {
  std::lock_guard lock(mutex_);
  return trusted_;
}

Element SimDesktop::application(Pid pid) {
  std::lock_guard lock(mutex_);
  if (App* app = app_by_pid_locked(pid)) return Element{app->app_node};
  return Element{dead_app_node_locked(pid)};
}

Element SimDesktop::system_wide() {
  std::lock_guard lock(mutex_);
  return Element{system_node_};
}

std::uint64_t SimDesktop::hit_test_locked(std::uint64_t id, platform::Point where) {
  Node* n = node_locked(id);
  if (n == nullptr || !n->alive || !contains(*n, where)) return 0;
  for (auto child : n->children) {
    if (auto hit = hit_test_locked(child, where)) return hit;
  }
  return id;
}

AxResult<Element> SimDesktop::element_at(Element root, platform::Point where) {
  std::lock_guard lock(mutex_);
  if (!trusted_) return ax_fail(AxError::api_disabled);
  Node* r = node_locked(root.id);
  if (r == nullptr || !r->alive) return ax_fail(AxError::invalid_element);
  App* app = root.id == system_node_ ? app_by_pid_locked(front_) : app_of_node_locked(*r);
  if (app == nullptr) return ax_fail(AxError::no_value);
  // Popups lie above every window.
  Node* a = node_locked(app->app_node);
  for (auto it = a->children.rbegin(); it != a->children.rend(); ++it) {
    Node* c = node_locked(*it);
    if (c && c->alive && c->popup_trigger != 0) {
      for (auto item : c->children) {
        if (Node* i = node_locked(item); i && i->alive && contains(*i, where)) return Element{item};
      }
    }
  }
  for (auto w : windows_locked(*app)) {
    if (auto hit = hit_test_locked(w, where)) return Element{hit};
  }
  return ax_fail(AxError::no_value);
}

AxResult<Value> SimDesktop::read_locked(Node& n, std::string_view name) {
  if (!trusted_) return ax_fail(AxError::api_disabled);
  if (!n.alive) return ax_fail(AxError::invalid_element);
  auto text = [](const std::optional<std::string>& s) -> AxResult<Value> {
    if (!s) return ax_fail(AxError::no_value);
    return Value(*s);
  };
  auto children = [&](const std::vector<std::uint64_t>& ids) {
    std::vector<Element> out;
    for (auto c : ids) {
      if (Node* cn = node_locked(c); cn && cn->alive) out.push_back(Element{c});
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
    App* app = app_of_node_locked(n);
    if (app == nullptr) return ax_fail(AxError::invalid_element);
    if (name == "AXMenuBar") return Value(Element{app->menu_bar});
    if (name == "AXWindows") return children(windows_locked(*app));
    if (name == "AXFocusedWindow" || name == "AXMainWindow" || name == "AXFocusedUIElement") {
      if (app->focused_window == 0) return ax_fail(AxError::no_value);
      return Value(Element{app->focused_window});
    }
    if (name == "AXFrontmost") return Value(app->pid == front_);
  }
  if (n.role == "AXWindow") {
    if (name == "AXCloseButton") {
      for (auto c : n.children) {
        Node* cn = node_locked(c);
        if (cn && cn->alive && cn->subrole == "AXCloseButton") return Value(Element{c});
      }
      return ax_fail(AxError::no_value);
    }
    if (name == "AXMain" || name == "AXFocused") {
      App* app = app_of_node_locked(n);
      return Value(app != nullptr && app->focused_window == n.id);
    }
    if (name == "AXMinimized") return Value(false);
  }
  return ax_fail(AxError::attribute_unsupported);
}

AxResult<Value> SimDesktop::attribute(Element element, std::string_view name) {
  std::lock_guard lock(mutex_);
  Node* n = node_locked(element.id);
  if (n == nullptr) return ax_fail(trusted_ ? AxError::invalid_element : AxError::api_disabled);
  return read_locked(*n, name);
}

AxResult<std::vector<AxResult<Value>>> SimDesktop::attributes(Element element, std::span<const std::string_view> names) {
  std::lock_guard lock(mutex_);
  if (!trusted_) return ax_fail(AxError::api_disabled);
  Node* n = node_locked(element.id);
  if (n == nullptr || !n->alive) return ax_fail(AxError::invalid_element);
  std::vector<AxResult<Value>> out;
  out.reserve(names.size());
  for (auto name : names) out.push_back(read_locked(*n, name));
  return out;
}

AxResult<bool> SimDesktop::settable(Element element, std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!trusted_) return ax_fail(AxError::api_disabled);
  Node* n = node_locked(element.id);
  if (n == nullptr || !n->alive) return ax_fail(AxError::invalid_element);
  if (n->role == "AXApplication") return name == "AXFocusedWindow" || name == "AXMainWindow" || name == "AXFrontmost";
  if (n->role == "AXWindow") return name == "AXMain" || name == "AXFocused";
  return name == "AXValue" && n->value_settable;
}

AxStatus SimDesktop::set_attribute(Element element, std::string_view name, const Value& value) {
  Deliveries out;
  AxStatus result;
  {
    std::lock_guard lock(mutex_);
    if (!trusted_) return ax_fail(AxError::api_disabled);
    Node* n = node_locked(element.id);
    if (n == nullptr || !n->alive) return ax_fail(AxError::invalid_element);
    App* app = app_of_node_locked(*n);
    if (app == nullptr) return ax_fail(AxError::invalid_element);
    if (n->role == "AXApplication" && (name == "AXFocusedWindow" || name == "AXMainWindow")) {
      const Element* w = value.element();
      Node* wn = w ? node_locked(w->id) : nullptr;
      if (wn == nullptr || !wn->alive || wn->role != "AXWindow" || wn->pid != app->pid) return ax_fail(AxError::illegal_argument);
      journal(fmt::format("window.focus {} {} {}", app->bundle_id, name, wn->title.value_or("")));
      focus_window_locked(*app, w->id, out);
    } else if (n->role == "AXApplication" && name == "AXFrontmost") {
      if (value.boolean() && *value.boolean()) set_front_locked(app->pid, out);
    } else if (n->role == "AXWindow" && (name == "AXMain" || name == "AXFocused")) {
      if (value.boolean() && *value.boolean()) {
        journal(fmt::format("window.focus {} {} {}", app->bundle_id, name, n->title.value_or("")));
        focus_window_locked(*app, n->id, out);
      }
    } else if (name == "AXValue" && n->value_settable) {
      n->value = value;
      std::string shown = value.string() ? *value.string() : value.integer() ? std::to_string(*value.integer()) : "?";
      journal(fmt::format("ax.set {} {} value={}", app->bundle_id, label_of(*n), journal_escape(shown)));
    } else {
      result = ax_fail(AxError::attribute_unsupported);
    }
  }
  deliver(std::move(out));
  return result;
}

AxResult<std::vector<std::string>> SimDesktop::action_names(Element element) {
  std::lock_guard lock(mutex_);
  if (!trusted_) return ax_fail(AxError::api_disabled);
  Node* n = node_locked(element.id);
  if (n == nullptr || !n->alive) return ax_fail(AxError::invalid_element);
  return n->actions;
}

std::string SimDesktop::menu_path_locked(const Node& item) {
  std::vector<std::string> titles;
  for (const Node* n = &item; n != nullptr && n->role != "AXMenuBar"; n = node_locked(n->parent)) {
    if (n->role == "AXMenuItem" || n->role == "AXMenuBarItem") titles.push_back(n->title.value_or(""));
  }
  std::string out;
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
    if (!out.empty()) out += '>';
    out += *it;
  }
  return out;
}

std::string SimDesktop::popup_path_locked(const Node& item) {
  std::vector<std::string> titles;
  for (const Node* n = &item; n != nullptr && n->popup_trigger != 0; n = node_locked(n->parent)) {
    if (n->role == "AXMenuItem") titles.push_back(n->title.value_or(""));
  }
  std::string out;
  for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
    if (!out.empty()) out += '>';
    out += *it;
  }
  return out;
}

void SimDesktop::open_popup_locked(App& app, std::uint64_t trigger, Deliveries&) {
  Node* t = node_locked(trigger);
  if (t == nullptr || !t->alive) return;
  auto spec = app.popups.find(t->popup);
  if (spec == app.popups.end()) return;
  // A new popup replaces one that is open.
  for (auto c : node_locked(app.app_node)->children) {
    Node* cn = node_locked(c);
    if (cn && cn->alive && cn->popup_trigger != 0) close_popup_locked(app, c);
  }
  t->show_pending = false;
  std::uint64_t w = build_popup_menu_locked(app, app.app_node, trigger, spec->second.items);
  // Items stack below the trigger, 20 points each.
  Node* tn = node_locked(trigger);
  if (tn->position) {
    double y = tn->position->y + tn->size.value_or(platform::Size{0, 20}).height;
    for (auto c : node_locked(w)->children) {
      Node* cn = node_locked(c);
      cn->position = platform::Point{tn->position->x, y};
      cn->size = platform::Size{200, 20};
      y += 20;
    }
  }
  journal(fmt::format("popup.open {} {}", app.bundle_id, trigger_label(tn)));
}

void SimDesktop::close_popup_locked(App&, std::uint64_t popup_window) { kill_subtree_locked(popup_window); }

AxStatus SimDesktop::press_locked(App& app, Node& n, Deliveries& out) {
  if (n.role == "AXMenuItem" && n.popup_item != nullptr) {
    if (!n.enabled) return ax_fail(AxError::cannot_complete);
    PopupItem& item = *n.popup_item;
    std::string trigger = trigger_label(node_locked(n.popup_trigger));
    if (!item.items.empty()) {
      for (auto c : n.children) {
        if (Node* cn = node_locked(c); cn && cn->alive) return {};
      }
      build_popup_menu_locked(app, n.id, n.popup_trigger, item.items);
      journal(fmt::format("popup.submenu {} {} {}", app.bundle_id, trigger, popup_path_locked(n)));
      return {};
    }
    journal(fmt::format("popup.press {} {} {}", app.bundle_id, trigger, popup_path_locked(n)));
    if (item.toggles) item.mark = item.mark ? std::nullopt : std::optional<std::string>("✓");
    std::uint64_t top = n.id;
    for (Node* p = &n; p != nullptr && p->popup_trigger != 0; p = node_locked(p->parent)) top = p->id;
    close_popup_locked(app, top);
    return {};
  }
  if (n.role == "AXMenuItem") {
    if (!n.enabled) return ax_fail(AxError::cannot_complete);
    journal(fmt::format("menu.press {} {}", app.bundle_id, menu_path_locked(n)));
    if (n.toggles_mark) n.mark = n.mark ? std::nullopt : std::optional<std::string>("✓");
    if (!n.opens.empty()) {
      auto& templates = app.spec["templates"];
      nlohmann::json spec = templates.is_object() && templates.contains(n.opens)
                                ? templates[n.opens]
                                : nlohmann::json{{"role", "AXWindow"}, {"subrole", "AXStandardWindow"}, {"title", n.opens}};
      open_window_locked(app, spec, out);
    }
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
    journal(fmt::format("button.press {} {}>{}", app.bundle_id, where, label_of(n)));
  } else if (n.role == "AXCheckBox") {
    std::int64_t v = n.value && n.value->integer() ? *n.value->integer() : 0;
    n.value = Value(std::int64_t{v != 0 ? 0 : 1});
    journal(fmt::format("checkbox.press {} {}>{} value={}", app.bundle_id, where, label_of(n), v != 0 ? 0 : 1));
  } else {
    journal(fmt::format("ax.press {} {} {}", app.bundle_id, n.role, label_of(n)));
  }
  if (!n.opens.empty()) {
    auto& templates = app.spec["templates"];
    if (templates.is_object() && templates.contains(n.opens)) open_window_locked(app, templates[n.opens], out);
  }
  if (n.closes_window && window != 0) close_window_locked(app, window, out);
  return {};
}

AxStatus SimDesktop::perform(Element element, std::string_view action) {
  Deliveries out;
  AxStatus result;
  {
    std::lock_guard lock(mutex_);
    if (!trusted_) return ax_fail(AxError::api_disabled);
    Node* n = node_locked(element.id);
    if (n == nullptr || !n->alive) return ax_fail(AxError::invalid_element);
    App* app = app_of_node_locked(*n);
    if (app == nullptr) return ax_fail(AxError::invalid_element);
    if (std::find(n->actions.begin(), n->actions.end(), action) == n->actions.end()) {
      return ax_fail(AxError::action_unsupported);
    }
    if (action == "AXPress") {
      result = press_locked(*app, *n, out);
    } else if (action == "AXRaise" && n->role == "AXWindow") {
      journal(fmt::format("window.raise {} {}", app->bundle_id, n->title.value_or("")));
      focus_window_locked(*app, n->id, out);
    } else if (action == "AXShowMenu") {
      journal(fmt::format("popup.show {} {}", app->bundle_id, trigger_label(n)));
      auto spec = app->popups.find(n->popup);
      if (spec != app->popups.end() && spec->second.open == PopupOpen::delay) {
        // One pending request per trigger: a click that opens the popup first answers it.
        n->show_pending = true;
        std::uint64_t trigger = n->id;
        Pid pid = app->pid;
        scheduler_->at(clock_->now_ms() + spec->second.delay_ms, [this, trigger, pid] {
          Deliveries later;
          {
            std::lock_guard inner(mutex_);
            App* a = app_by_pid_locked(pid);
            Node* t = node_locked(trigger);
            if (a != nullptr && t != nullptr && t->alive && t->show_pending) open_popup_locked(*a, trigger, later);
          }
          deliver(std::move(later));
        });
      }
    } else if (action == "AXCancel" && n->role == "AXWindow" && n->popup_trigger != 0) {
      journal(fmt::format("popup.cancel {} {}", app->bundle_id, trigger_label(node_locked(n->popup_trigger))));
      close_popup_locked(*app, n->id);
    } else {
      journal(fmt::format("ax.perform {} {} {}", app->bundle_id, action, label_of(*n)));
    }
  }
  deliver(std::move(out));
  return result;
}

AxStatus SimDesktop::set_timeout(Element element, double seconds) {
  std::lock_guard lock(mutex_);
  Node* n = node_locked(element.id);
  if (n == nullptr) return ax_fail(AxError::illegal_argument);
  n->timeout = seconds;
  return {};
}

AxResult<Pid> SimDesktop::pid(Element element) {
  std::lock_guard lock(mutex_);
  Node* n = node_locked(element.id);
  if (n == nullptr || !n->alive || n->pid == platform::no_pid) return ax_fail(AxError::invalid_element);
  return n->pid;
}

AxResult<platform::Observer> SimDesktop::create_observer(Pid pid, platform::ObserverCallback callback) {
  std::lock_guard lock(mutex_);
  if (!trusted_) return ax_fail(AxError::api_disabled);
  if (pid <= 0 || !callback) return ax_fail(AxError::illegal_argument);
  std::uint64_t id = next_id_++;
  observers_[id] = ObserverRec{pid, std::move(callback), false, false, {}};
  return platform::Observer{id};
}

AxStatus SimDesktop::add_notification(platform::Observer observer, Element element, std::string_view notification) {
  std::lock_guard lock(mutex_);
  if (!trusted_) return ax_fail(AxError::api_disabled);
  auto it = observers_.find(observer.id);
  if (it == observers_.end() || it->second.released) return ax_fail(AxError::invalid_observer);
  Node* n = node_locked(element.id);
  if (n == nullptr || !n->alive || n->pid != it->second.pid) return ax_fail(AxError::invalid_element);
  App* app = app_of_node_locked(*n);
  if (app == nullptr) return ax_fail(AxError::invalid_element);
  if (app->ax_refusals_left > 0) {
    --app->ax_refusals_left;
    journal(fmt::format("ax.observe pid={} {} refused", app->pid, notification));
    return ax_fail(AxError::cannot_complete);
  }
  for (auto& [el, name] : it->second.registrations) {
    if (el == element.id && name == notification) return ax_fail(AxError::notification_already_registered);
  }
  it->second.registrations.emplace_back(element.id, std::string(notification));
  journal(fmt::format("ax.observe pid={} {}", app->pid, notification));
  return {};
}

AxStatus SimDesktop::remove_notification(platform::Observer observer, Element element, std::string_view notification) {
  std::lock_guard lock(mutex_);
  auto it = observers_.find(observer.id);
  if (it == observers_.end() || it->second.released) return ax_fail(AxError::invalid_observer);
  auto& regs = it->second.registrations;
  auto r = std::find_if(regs.begin(), regs.end(), [&](auto& p) { return p.first == element.id && p.second == notification; });
  if (r == regs.end()) return ax_fail(AxError::notification_not_registered);
  regs.erase(r);
  return {};
}

void SimDesktop::attach(platform::Observer observer) {
  std::lock_guard lock(mutex_);
  if (auto it = observers_.find(observer.id); it != observers_.end()) it->second.attached = true;
}

void SimDesktop::detach(platform::Observer observer) {
  std::lock_guard lock(mutex_);
  if (auto it = observers_.find(observer.id); it != observers_.end()) it->second.attached = false;
}

void SimDesktop::release(platform::Observer observer) {
  std::lock_guard lock(mutex_);
  if (auto it = observers_.find(observer.id); it != observers_.end()) {
    it->second.released = true;
    it->second.callback = nullptr;
  }
}

}  // namespace zimbrel::sim
