// Machine: the applications, launching and quitting them, the frontmost one, and their own
// reactions to keys.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/never_destroyed.hpp"
#include "sim/machine.hpp"
#include "sim/protools_fixture.hpp"

namespace zimbrel::sim {

using platform::Pid;

// Returns null at once for no_pid, and matches only running apps. A quit app's pid is reset to
// no_pid, so its old pid finds nothing.
App* Machine::app_by_pid_locked(Pid pid) {
  if (pid == platform::no_pid) return nullptr;
  for (auto& app : apps) {
    if (app.running && app.pid == pid) return &app;
  }
  return nullptr;
}

// A running app with the id wins even when a stopped entry with the same id comes first. For
// example, [stopped A, running A] gives the second. With running_only false and none running, the
// first stopped entry is returned. An empty id gives null.
App* Machine::app_by_bundle_locked(std::string_view bundle_id, bool running_only) {
  if (bundle_id.empty()) return nullptr;
  App* found = nullptr;
  for (auto& app : apps) {
    if (app.bundle_id != bundle_id) continue;
    if (app.running) return &app;
    if (!running_only && found == nullptr) found = &app;
  }
  return found;
}

App* Machine::app_of_node_locked(const Node& n) { return app_by_pid_locked(n.pid); }

// bundle_id stays at its default when the app has none.
platform::RunningApp Machine::running_app_locked(const App& app) const {
  platform::RunningApp r;
  r.pid = app.pid;
  if (!app.bundle_id.empty()) r.bundle_id = app.bundle_id;
  r.name = app.name;
  return r;
}

// An app that is already running keeps its pid and no launch handlers are queued. The blueprint's
// integer "pid" is used only on the first launch, and only if no running app holds it. Otherwise
// next_pid skips taken pids. For example, next_pid 100 with 100 in use gives 101 and leaves
// next_pid at 102.
Pid Machine::launch_locked(App& app, Deliveries& out) {
  if (app.running) return app.pid;
  if (!app.launched_before && app.blueprint->contains("pid") && app.blueprint->at("pid").is_number_integer() &&
      !app_by_pid_locked(app.blueprint->at("pid").get<Pid>())) {
    app.pid = app.blueprint->at("pid").get<Pid>();
  } else {
    while (app_by_pid_locked(next_pid) != nullptr) ++next_pid;
    app.pid = next_pid++;
  }
  app.running = true;
  app.launched_before = true;
  // The refusal count starts over on each launch.
  app.ax_refusals_left = app.ax_refusals;
  build_app_tree_locked(app);
  record(fmt::format("app.launch {} pid={}", app.bundle_id, app.pid));
  auto info = running_app_locked(app);
  // Handlers are queued in out rather than called here, each with its own copy of info.
  for (auto& h : launched_handlers) out.push_back([h, info] { h(info); });
  return app.pid;
}

// The application element's id is remembered under the old pid, so later lookups for that process
// get the same now-invalid id.
void Machine::quit_locked(App& app, Deliveries& out) {
  if (!app.running) return;
  record(fmt::format("app.quit {} pid={}", app.bundle_id, app.pid));
  auto info = running_app_locked(app);
  remove_subtree_locked(app.app_node);
  dead_app_nodes[app.pid] = app.app_node;
  // The pid is kept before it is cleared so the frontmost check below still works.
  Pid old = app.pid;
  app.running = false;
  app.pid = platform::no_pid;
  app.app_node = app.menu_bar = app.focused_window = 0;
  app.z.clear();
  for (auto& h : terminated_handlers) out.push_back([h, info] { h(info); });
  // If the quitting app was frontmost, front passes to a running Finder, or stays no_pid when
  // there is none.
  if (front == old) {
    front = platform::no_pid;
    if (App* finder = app_by_bundle_locked("com.apple.finder", true)) set_front_locked(finder->pid);
  }
}

// A pid with no running app, or the current front, changes nothing and records nothing.
void Machine::set_front_locked(Pid pid) {
  App* app = app_by_pid_locked(pid);
  if (app == nullptr || front == pid) return;
  front = pid;
  record(fmt::format("app.front {}", app->bundle_id));
}

// The lookup key is the decimal code, a slash, and the flags in 0x hex. For example, code 12 with
// flags 0 gives "12/0x0".
void Machine::app_key_locked(App& app, std::uint16_t key_code, std::uint64_t flags, Deliveries& out) {
  // "on_key": {"<code>/<flags>": "open:<window>" or "front:<bundle id>"}
  auto keys = app.blueprint->find("on_key");
  if (keys == app.blueprint->end() || !keys->is_object()) return;
  auto it = keys->find(fmt::format("{}/{:#x}", key_code, flags));
  if (it == keys->end() || !it->is_string()) return;
  std::string act = it->get<std::string>();
  if (act.starts_with("open:")) {
    // A name with no template opens nothing.
    open_template_locked(app, act.substr(5), out);
  } else if (act.starts_with("front:")) {
    // A target that is not running is ignored.
    if (App* other = app_by_bundle_locked(act.substr(6), true)) set_front_locked(other->pid);
  }
}

// The app's own "templates" are searched first. The plug-in set is a fallback only when "menu_bar"
// is a string. It is built on first use and shared by every Machine for the life of the process.
const nlohmann::json* Machine::window_template_locked(const App& app, std::string_view name) {
  const std::string key(name);
  if (auto templates = app.blueprint->find("templates"); templates != app.blueprint->end() && templates->is_object()) {
    if (auto it = templates->find(key); it != templates->end()) return &*it;
  }
  // Pro Tools with the built-in menu bar has the plug-in windows its AudioSuite menu opens,
  // made the first time any is asked for; the fixture's own templates come first.
  if (auto bar = app.blueprint->find("menu_bar"); bar == app.blueprint->end() || !bar->is_string()) return nullptr;
  static base::NeverDestroyed<nlohmann::json> plugin_windows(protools_window_templates());
  auto it = plugin_windows->find(key);
  return it == plugin_windows->end() ? nullptr : &*it;
}

// Unlike open_template_locked, this never fails: a missing template gives a plain standard window
// titled with the name.
std::uint64_t Machine::open_named_window_locked(App& app, std::string_view name, Deliveries& out) {
  if (const auto* blueprint = window_template_locked(app, name)) return open_window_locked(app, *blueprint, out);
  const nlohmann::json plain = {{"role", "AXWindow"}, {"subrole", "AXStandardWindow"}, {"title", std::string(name)}};
  return open_window_locked(app, plain, out);
}

// Returns 0 when the app has no template of that name.
std::uint64_t Machine::open_template_locked(App& app, std::string_view name, Deliveries& out) {
  const auto* blueprint = window_template_locked(app, name);
  return blueprint == nullptr ? 0 : open_window_locked(app, *blueprint, out);
}

}  // namespace zimbrel::sim
