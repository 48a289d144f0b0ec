// Machine: the applications' windows (opening, focus, closing) and the notices they send to
// the daemon's observers.
#include <fmt/format.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sim/machine.hpp"

namespace zimbrel::sim {

using platform::Pid;

// Front-to-back order from z, skipping ids whose elements no longer exist.
std::vector<std::uint64_t> Machine::windows_locked(const App& app) {
  std::vector<std::uint64_t> out;
  for (auto id : app.z) {
    Node* w = node_locked(id);
    if (w != nullptr) out.push_back(id);
  }
  return out;
}

// The new window goes to the front of z. AXWindowCreated is queued before the focus change, so
// observers see creation first.
std::uint64_t Machine::open_window_locked(App& app, const nlohmann::json& blueprint, Deliveries& out) {
  std::uint64_t id = build_element_locked(app, app.app_node, blueprint);
  app.z.insert(app.z.begin(), id);
  record(fmt::format("window.open {} {}", app.bundle_id, node_locked(id)->title.value_or("")));
  notify_locked(app, "AXWindowCreated", id, out);
  focus_window_locked(app, id, out);
  // A window that goes away by itself (a progress dialog).
  if (auto it = blueprint.find("auto_close_ms"); it != blueprint.end() && it->is_number_integer()) {
    // The pid is captured rather than the App. If the app has quit when the timer fires, nothing
    // happens, and a window already closed is skipped by close_window_locked.
    Pid pid = app.pid;
    change_after(it->get<std::int64_t>(), [this, pid, id](Deliveries& later) {
      if (App* a = app_by_pid_locked(pid)) close_window_locked(*a, id, later);
    });
  }
  return id;
}

// The window is raised in z when present. AXFocusedWindowChanged is sent only when focus really
// moves, so refocusing the focused window sends nothing.
void Machine::focus_window_locked(App& app, std::uint64_t window, Deliveries& out) {
  auto it = std::find(app.z.begin(), app.z.end(), window);
  if (it != app.z.end()) {
    app.z.erase(it);
    app.z.insert(app.z.begin(), window);
  }
  if (app.focused_window == window) return;
  app.focused_window = window;
  notify_locked(app, "AXFocusedWindowChanged", window, out);
}

// The notice goes out before removal, while the element and its title still exist. If the focused
// window closes, focus passes to the next window in z. With none left, focused_window stays 0 and
// no notice is sent.
void Machine::close_window_locked(App& app, std::uint64_t window, Deliveries& out) {
  Node* w = node_locked(window);
  if (w == nullptr) return;
  record(fmt::format("window.close {} {}", app.bundle_id, w->title.value_or("")));
  notify_locked(app, "AXUIElementDestroyed", window, out);
  remove_subtree_locked(window);
  std::erase(app.z, window);
  if (app.focused_window == window) {
    app.focused_window = 0;
    auto rest = windows_locked(app);
    if (!rest.empty()) focus_window_locked(app, rest.front(), out);
  }
}

// Only attached, unreleased observers of this pid are notified. Each must have a registration for
// this name on either the application element or the element itself.
void Machine::notify_locked(App& app, std::string_view notification, std::uint64_t element, Deliveries& out) {
  for (auto& [id, rec] : observers) {
    if (rec.pid != app.pid || !rec.attached || rec.released) continue;
    bool wanted = false;
    for (auto& [el, name] : rec.registrations) {
      if (name == notification && (el == app.app_node || el == element)) wanted = true;
    }
    if (!wanted) continue;
    Node* n = node_locked(element);
    record(fmt::format("ax.notify pid={} {} {}", app.pid, notification, n && n->title ? *n->title : std::string()));
    auto cb = rec.callback;
    std::uint64_t obs = id;
    std::string name(notification);
    out.push_back([this, cb, obs, element, name] {
      {
        // The observer can be released between queuing and delivery, so it is checked again under
        // the mutex. The callback runs after that lock is dropped.
        std::lock_guard lock(mutex);
        auto it = observers.find(obs);
        if (it == observers.end() || it->second.released || !it->second.attached) return;
      }
      cb(platform::Observer{obs}, platform::Element{element}, name);
    });
  }
}

}  // namespace zimbrel::sim
