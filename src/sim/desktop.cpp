// SimDesktop: construction, the model's applications and windows, and deliveries to the
// main loop.
#include "sim/desktop.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "base/thread.hpp"

namespace zimbrel::sim {

using platform::Pid;

SimDesktop::SimDesktop(Options options)
    : options_(options), clock_(std::make_unique<SimClock>(options.virtual_clock)) {
  scheduler_ = std::make_unique<Scheduler>(*clock_);
  clock_->set_catch_up([this](std::int64_t t) { scheduler_->catch_up(t); });
  std::lock_guard lock(mutex_);
  system_node_ = new_node_locked(platform::no_pid, 0, "AXSystemWide").id;
  auto started = base::spawn_detached([this] { midi_thread(); });
  if (!started) midi_exited_ = true;
}

SimDesktop::~SimDesktop() {
  {
    std::unique_lock lock(midi_mutex_);
    midi_stop_ = true;
    midi_wake_.notify_all();
    midi_wake_.wait(lock, [this] { return midi_exited_; });
  }
  clock_->set_catch_up(nullptr);
  scheduler_.reset();
}

platform::Platform SimDesktop::ports() {
  return platform::Platform{*this, *this, *this, *this, *this, *this, *clock_, *this};
}

void SimDesktop::deliver(Deliveries&& out) {
  for (auto& task : out) to_main(std::move(task));
  out.clear();
}

// ---- nodes ----

Node* SimDesktop::node_locked(std::uint64_t id) {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

Node& SimDesktop::new_node_locked(Pid pid, std::uint64_t parent, std::string role) {
  std::uint64_t id = next_id_++;
  Node& n = nodes_[id];
  n.id = id;
  n.pid = pid;
  n.parent = parent;
  n.role = std::move(role);
  if (Node* p = node_locked(parent)) p->children.push_back(id);
  return n;
}

void SimDesktop::kill_subtree_locked(std::uint64_t id) {
  Node* n = node_locked(id);
  if (n == nullptr || !n->alive) return;
  n->alive = false;
  for (auto child : n->children) kill_subtree_locked(child);
}

std::uint64_t SimDesktop::dead_app_node_locked(Pid pid) {
  auto it = dead_app_nodes_.find(pid);
  if (it != dead_app_nodes_.end()) return it->second;
  Node& n = new_node_locked(pid, 0, "AXApplication");
  n.alive = false;
  dead_app_nodes_[pid] = n.id;
  return n.id;
}

std::uint64_t SimDesktop::owning_window_locked(std::uint64_t id) {
  for (Node* n = node_locked(id); n != nullptr; n = node_locked(n->parent)) {
    if (n->role == "AXWindow" && n->popup_trigger == 0) return n->id;
  }
  return 0;
}

// ---- applications ----

App* SimDesktop::app_by_pid_locked(Pid pid) {
  if (pid == platform::no_pid) return nullptr;
  for (auto& app : apps_) {
    if (app.running && app.pid == pid) return &app;
  }
  return nullptr;
}

App* SimDesktop::app_by_bundle_locked(std::string_view bundle_id, bool running_only) {
  if (bundle_id.empty()) return nullptr;
  App* found = nullptr;
  for (auto& app : apps_) {
    if (app.bundle_id != bundle_id) continue;
    if (app.running) return &app;
    if (!running_only && found == nullptr) found = &app;
  }
  return found;
}

App* SimDesktop::app_of_node_locked(const Node& n) { return n.alive ? app_by_pid_locked(n.pid) : nullptr; }

platform::RunningApp SimDesktop::running_app_locked(const App& app) const {
  platform::RunningApp r;
  r.pid = app.pid;
  if (!app.bundle_id.empty()) r.bundle_id = app.bundle_id;
  r.name = app.name;
  return r;
}

Pid SimDesktop::launch_locked(App& app, Deliveries& out) {
  if (app.running) return app.pid;
  if (!app.launched_before && app.spec.contains("pid") && app.spec["pid"].is_number_integer() &&
      !app_by_pid_locked(app.spec["pid"].get<Pid>())) {
    app.pid = app.spec["pid"].get<Pid>();
  } else {
    while (app_by_pid_locked(next_pid_) != nullptr) ++next_pid_;
    app.pid = next_pid_++;
  }
  app.running = true;
  app.launched_before = true;
  app.ax_refusals_left = app.ax_refusals;
  build_app_tree_locked(app);
  journal(fmt::format("app.launch {} pid={}", app.bundle_id, app.pid));
  auto info = running_app_locked(app);
  for (auto& h : launched_handlers_) out.push_back([h, info] { h(info); });
  return app.pid;
}

void SimDesktop::quit_locked(App& app, Deliveries& out) {
  if (!app.running) return;
  journal(fmt::format("app.quit {} pid={}", app.bundle_id, app.pid));
  auto info = running_app_locked(app);
  kill_subtree_locked(app.app_node);
  dead_app_nodes_[app.pid] = app.app_node;
  Pid old = app.pid;
  app.running = false;
  app.pid = platform::no_pid;
  app.app_node = app.menu_bar = app.focused_window = 0;
  app.z.clear();
  for (auto& h : terminated_handlers_) out.push_back([h, info] { h(info); });
  if (front_ == old) {
    front_ = platform::no_pid;
    if (App* finder = app_by_bundle_locked("com.apple.finder", true)) set_front_locked(finder->pid, out);
  }
}

void SimDesktop::set_front_locked(Pid pid, Deliveries&) {
  App* app = app_by_pid_locked(pid);
  if (app == nullptr || front_ == pid) return;
  front_ = pid;
  journal(fmt::format("app.front {}", app->bundle_id));
}

std::vector<std::uint64_t> SimDesktop::windows_locked(const App& app) {
  std::vector<std::uint64_t> out;
  for (auto id : app.z) {
    Node* w = node_locked(id);
    if (w != nullptr && w->alive) out.push_back(id);
  }
  return out;
}

std::uint64_t SimDesktop::open_window_locked(App& app, const nlohmann::json& spec, Deliveries& out) {
  std::uint64_t id = build_element_locked(app, app.app_node, spec);
  app.z.insert(app.z.begin(), id);
  journal(fmt::format("window.open {} {}", app.bundle_id, node_locked(id)->title.value_or("")));
  notify_locked(app, "AXWindowCreated", id, out);
  focus_window_locked(app, id, out);
  // A window that goes away by itself (a progress dialog).
  if (auto it = spec.find("auto_close_ms"); it != spec.end() && it->is_number_integer()) {
    Pid pid = app.pid;
    scheduler_->at(clock_->now_ms() + it->get<std::int64_t>(), [this, pid, id] {
      Deliveries later;
      {
        std::lock_guard lock(mutex_);
        if (App* a = app_by_pid_locked(pid)) close_window_locked(*a, id, later);
      }
      deliver(std::move(later));
    });
  }
  return id;
}

void SimDesktop::focus_window_locked(App& app, std::uint64_t window, Deliveries& out) {
  auto it = std::find(app.z.begin(), app.z.end(), window);
  if (it != app.z.end()) {
    app.z.erase(it);
    app.z.insert(app.z.begin(), window);
  }
  if (app.focused_window == window) return;
  app.focused_window = window;
  notify_locked(app, "AXFocusedWindowChanged", window, out);
}

void SimDesktop::close_window_locked(App& app, std::uint64_t window, Deliveries& out) {
  Node* w = node_locked(window);
  if (w == nullptr || !w->alive) return;
  journal(fmt::format("window.close {} {}", app.bundle_id, w->title.value_or("")));
  notify_locked(app, "AXUIElementDestroyed", window, out);
  kill_subtree_locked(window);
  if (app.focused_window == window) {
    app.focused_window = 0;
    auto rest = windows_locked(app);
    if (!rest.empty()) focus_window_locked(app, rest.front(), out);
  }
}

void SimDesktop::notify_locked(App& app, std::string_view notification, std::uint64_t element, Deliveries& out) {
  for (auto& [id, rec] : observers_) {
    if (rec.pid != app.pid || !rec.attached || rec.released) continue;
    bool wanted = false;
    for (auto& [el, name] : rec.registrations) {
      if (name == notification && (el == app.app_node || el == element)) wanted = true;
    }
    if (!wanted) continue;
    Node* n = node_locked(element);
    journal(fmt::format("ax.notify pid={} {} {}", app.pid, notification, n && n->title ? *n->title : std::string()));
    auto cb = rec.callback;
    std::uint64_t obs = id;
    std::string name(notification);
    out.push_back([this, cb, obs, element, name] {
      {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(obs);
        if (it == observers_.end() || it->second.released || !it->second.attached) return;
      }
      cb(platform::Observer{obs}, platform::Element{element}, name);
    });
  }
}

// ---- the user and the machine ----

SimDesktop::KeyResult SimDesktop::press_key(std::uint16_t code, std::uint64_t flags, std::int64_t wait_ms) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    std::string verdict[2];
  };
  auto shared = std::make_shared<Shared>();
  for (int i = 0; i < 2; ++i) {
    bool down = i == 0;
    to_main([this, shared, code, flags, down, i] {
      platform::TapCallback cb;
      {
        std::lock_guard lock(mutex_);
        for (auto& [id, tap] : taps_) {
          auto type = down ? platform::EventType::key_down : platform::EventType::key_up;
          if (tap.enabled && tap.in_run_loop && (tap.mask & platform::event_mask(type))) cb = tap.callback;
        }
      }
      std::string verdict = "untapped";
      if (cb) {
        platform::TapEvent ev{down ? platform::EventType::key_down : platform::EventType::key_up, code, flags};
        verdict = cb(ev) == platform::TapVerdict::swallow ? "swallow" : "pass";
      }
      journal(fmt::format("tap key.{} code={} flags={:#x} {}", down ? "down" : "up", code, flags, verdict));
      std::lock_guard lock(shared->m);
      shared->verdict[i] = verdict;
      ++shared->done;
      shared->cv.notify_all();
    });
  }
  KeyResult result;
  std::unique_lock lock(shared->m);
  result.delivered = shared->cv.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(wait_ms, 0)),
                                         [&] { return shared->done == 2; });
  result.down = shared->verdict[0];
  result.up = shared->verdict[1];
  return result;
}

std::expected<void, std::string> SimDesktop::tap_timeout() {
  platform::TapCallback cb;
  {
    std::lock_guard lock(mutex_);
    if (taps_.empty()) return std::unexpected(std::string("no tap"));
    auto& tap = taps_.begin()->second;
    if (!tap.enabled) return std::unexpected(std::string("tap disabled"));
    tap.enabled = false;
    cb = tap.callback;
    journal("tap.timeout");
  }
  to_main([cb] { cb(platform::TapEvent{platform::EventType::tap_disabled_by_timeout, 0, 0}); });
  return {};
}

std::expected<void, std::string> SimDesktop::fire_hotkey(std::uint32_t id) {
  platform::HotkeyHandler handler;
  platform::HotkeyId hid;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(hotkeys_.begin(), hotkeys_.end(), [&](auto& h) { return h.id.id == id; });
    if (it == hotkeys_.end()) return std::unexpected(std::string("not registered"));
    hid = it->id;
    handler = hotkey_handler_;
    journal(fmt::format("hotkey.press id={}", id));
  }
  if (handler) to_main([handler, hid] { handler(hid); });
  return {};
}

std::expected<void, std::string> SimDesktop::make_front(std::string_view bundle_id) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_bundle_locked(bundle_id, true);
    if (app == nullptr) return std::unexpected(std::string("not running"));
    set_front_locked(app->pid, out);
  }
  deliver(std::move(out));
  return {};
}

std::expected<Pid, std::string> SimDesktop::launch(std::string_view bundle_id) {
  Deliveries out;
  Pid pid;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_bundle_locked(bundle_id, false);
    if (app == nullptr || !app->installed) return std::unexpected(std::string("not installed"));
    pid = launch_locked(*app, out);
    set_front_locked(pid, out);
  }
  deliver(std::move(out));
  return pid;
}

std::expected<void, std::string> SimDesktop::quit(std::string_view bundle_id) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_bundle_locked(bundle_id, true);
    if (app == nullptr) return std::unexpected(std::string("not running"));
    quit_locked(*app, out);
  }
  deliver(std::move(out));
  return {};
}

std::expected<void, std::string> SimDesktop::open_window(std::string_view bundle_id, std::string_view name) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_bundle_locked(bundle_id, true);
    if (app == nullptr) return std::unexpected(std::string("not running"));
    nlohmann::json spec;
    auto& templates = app->spec["templates"];
    if (templates.is_object() && templates.contains(std::string(name))) {
      spec = templates[std::string(name)];
    } else {
      spec = {{"role", "AXWindow"}, {"subrole", "AXStandardWindow"}, {"title", std::string(name)}};
    }
    open_window_locked(*app, spec, out);
  }
  deliver(std::move(out));
  return {};
}

std::expected<void, std::string> SimDesktop::close_window(std::string_view bundle_id, std::string_view title) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    App* app = app_by_bundle_locked(bundle_id, true);
    if (app == nullptr) return std::unexpected(std::string("not running"));
    std::uint64_t found = 0;
    for (auto w : windows_locked(*app)) {
      if (node_locked(w)->title.value_or("") == title) {
        found = w;
        break;
      }
    }
    if (found == 0) return std::unexpected(std::string("no such window"));
    close_window_locked(*app, found, out);
  }
  deliver(std::move(out));
  return {};
}

std::expected<void, std::string> SimDesktop::set_value(std::string_view bundle_id, std::string_view identifier,
                                                       std::string_view value) {
  std::lock_guard lock(mutex_);
  App* app = app_by_bundle_locked(bundle_id, true);
  if (app == nullptr) return std::unexpected(std::string("not running"));
  for (auto& [id, n] : nodes_) {
    if (n.alive && n.pid == app->pid && n.identifier && *n.identifier == identifier) {
      n.value = platform::Value(std::string(value));
      journal(fmt::format("ax.value {} {}={}", bundle_id, identifier, journal_escape(value)));
      return {};
    }
  }
  return std::unexpected(std::string("no such element"));
}

void SimDesktop::click(platform::Point where) {
  post_mouse(platform::EventType::left_mouse_down, where, 0);
  post_mouse(platform::EventType::left_mouse_up, where, 0);
}

std::string SimDesktop::tap_text() {
  std::lock_guard lock(mutex_);
  if (taps_.empty()) return "tap none\n";
  auto& t = taps_.begin()->second;
  return fmt::format("tap exists=1 enabled={} run_loop={} mask={:#x}\n", t.enabled ? 1 : 0, t.in_run_loop ? 1 : 0,
                     t.mask);
}

std::string SimDesktop::apps_text() {
  std::lock_guard lock(mutex_);
  std::string out;
  for (auto& app : apps_) {
    out += fmt::format("{} pid={} installed={} running={} front={} {}\n", app.bundle_id, app.pid, app.installed ? 1 : 0,
                       app.running ? 1 : 0, (app.running && app.pid == front_) ? 1 : 0, app.name);
  }
  return out;
}

std::optional<std::string> SimDesktop::pasteboard() {
  std::lock_guard lock(mutex_);
  return pasteboard_;
}

// ---- the MIDI thread ----

void SimDesktop::midi_thread() {
  std::unique_lock lock(midi_mutex_);
  while (!midi_stop_) {
    if (midi_queue_.empty()) {
      midi_wake_.wait(lock);
      continue;
    }
    auto task = std::move(midi_queue_.front());
    midi_queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  midi_exited_ = true;
  midi_wake_.notify_all();
}

}  // namespace zimbrel::sim
