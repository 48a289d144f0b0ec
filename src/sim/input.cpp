// SimDesktop: the input port (key tap, synthetic events, pointer, global hot keys).
#include <fmt/format.h>

#include <algorithm>

#include "sim/desktop.hpp"

namespace zimbrel::sim {

using platform::EventType;
using platform::Pid;

std::optional<platform::Tap> SimDesktop::create_tap(std::uint64_t mask, platform::TapCallback callback) {
  std::lock_guard lock(mutex_);
  if (!trusted_ || !callback) {
    journal("tap.refused");
    return std::nullopt;
  }
  std::uint64_t id = next_id_++;
  taps_[id] = TapRec{mask, std::move(callback), true, false};
  journal(fmt::format("tap.create mask={:#x}", mask));
  return platform::Tap{id};
}

bool SimDesktop::add_tap_to_run_loop(platform::Tap tap) {
  std::lock_guard lock(mutex_);
  auto it = taps_.find(tap.id);
  if (it == taps_.end()) return false;
  if (tap_source_fails_) {
    journal("tap.run_loop failed");
    return false;
  }
  it->second.in_run_loop = true;
  journal("tap.run_loop");
  return true;
}

void SimDesktop::enable_tap(platform::Tap tap, bool enable) {
  std::lock_guard lock(mutex_);
  auto it = taps_.find(tap.id);
  if (it == taps_.end()) return;
  it->second.enabled = enable;
  journal(fmt::format("tap.enable {}", enable ? 1 : 0));
}

bool SimDesktop::tap_enabled(platform::Tap tap) {
  std::lock_guard lock(mutex_);
  auto it = taps_.find(tap.id);
  return it != taps_.end() && it->second.enabled;
}

void SimDesktop::post_key_to_pid(Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    post_key_locked(pid, key_code, down, flags, out);
  }
  deliver(std::move(out));
}

void SimDesktop::post_key_locked(Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags, Deliveries& out) {
  journal(fmt::format("key.post pid={} code={} flags={:#x} {}", pid, key_code, flags, down ? "down" : "up"));
  App* app = app_by_pid_locked(pid);
  if (app == nullptr || !down) return;
  // The application's own reaction to a key ("on_key": {"<code>/<flags>": "open:<window>" or
  // "front:<bundle id>"}).
  if (auto keys = app->spec.find("on_key"); keys != app->spec.end() && keys->is_object()) {
    auto it = keys->find(fmt::format("{}/{:#x}", key_code, flags));
    if (it != keys->end() && it->is_string()) {
      std::string act = it->get<std::string>();
      if (act.starts_with("open:")) {
        auto& templates = app->spec["templates"];
        std::string name = act.substr(5);
        if (templates.is_object() && templates.contains(name)) open_window_locked(*app, templates[name], out);
      } else if (act.starts_with("front:")) {
        if (App* other = app_by_bundle_locked(act.substr(6), true)) set_front_locked(other->pid, out);
      }
    }
  }
  // Escape closes an open popup of that application.
  if (key_code != 53) return;
  for (auto c : node_locked(app->app_node)->children) {
    Node* cn = node_locked(c);
    if (cn && cn->alive && cn->popup_trigger != 0) {
      Node* t = node_locked(cn->popup_trigger);
      journal(fmt::format("popup.cancel {} {} escape", app->bundle_id, t && t->identifier ? *t->identifier : "?"));
      close_popup_locked(*app, c);
    }
  }
}

void SimDesktop::post_key_to_session(std::uint16_t key_code, bool down, std::uint64_t flags) {
  platform::TapCallback cb;
  {
    std::lock_guard lock(mutex_);
    journal(fmt::format("key.post session code={} flags={:#x} {}", key_code, flags, down ? "down" : "up"));
    auto type = down ? EventType::key_down : EventType::key_up;
    for (auto& [id, tap] : taps_) {
      if (tap.enabled && tap.in_run_loop && (tap.mask & platform::event_mask(type))) cb = tap.callback;
    }
  }
  if (!cb) return;
  // Events posted into the session pass the session's taps, ours included.
  to_main([this, cb, key_code, down, flags] {
    platform::TapEvent ev{down ? EventType::key_down : EventType::key_up, key_code, flags};
    auto verdict = cb(ev) == platform::TapVerdict::swallow ? "swallow" : "pass";
    journal(fmt::format("tap key.{} code={} flags={:#x} {}", down ? "down" : "up", key_code, flags, verdict));
  });
}

void SimDesktop::post_mouse(EventType type, platform::Point where, std::uint64_t flags) {
  Deliveries out;
  {
    std::lock_guard lock(mutex_);
    const char* name = type == EventType::left_mouse_down ? "left_down"
                       : type == EventType::left_mouse_up ? "left_up"
                                                          : "other";
    journal(fmt::format("mouse.post {} x={:.0f} y={:.0f} flags={:#x}", name, where.x, where.y, flags));
    if (type != EventType::left_mouse_down) return;
    App* app = app_by_pid_locked(front_);
    if (app == nullptr) return;
    // What lies under the pointer: an item of an open popup, or a control in a window.
    std::uint64_t hit = 0;
    Node* root = node_locked(app->app_node);
    for (auto it = root->children.rbegin(); it != root->children.rend() && hit == 0; ++it) {
      Node* c = node_locked(*it);
      if (c && c->alive && c->popup_trigger != 0) hit = hit_test_locked(*it, where);
    }
    for (auto w : windows_locked(*app)) {
      if (hit != 0) break;
      hit = hit_test_locked(w, where);
    }
    for (Node* n = node_locked(hit); n != nullptr && n->alive; n = node_locked(n->parent)) {
      if (n->role == "AXMenuItem" && n->popup_item != nullptr) {
        press_locked(*app, *n, out);
        break;
      }
      if (!n->popup.empty()) {
        auto spec = app->popups.find(n->popup);
        if (spec != app->popups.end() && spec->second.open != PopupOpen::never) open_popup_locked(*app, n->id, out);
        break;
      }
    }
  }
  deliver(std::move(out));
}

std::optional<platform::Point> SimDesktop::mouse_location() {
  std::lock_guard lock(mutex_);
  return mouse_;
}

void SimDesktop::warp_cursor(platform::Point where) {
  std::lock_guard lock(mutex_);
  mouse_ = where;
  journal(fmt::format("mouse.warp x={:.0f} y={:.0f}", where.x, where.y));
}

void SimDesktop::install_hotkey_handler(platform::HotkeyHandler handler) {
  std::lock_guard lock(mutex_);
  hotkey_handler_ = std::move(handler);
  journal("hotkey.handler");
}

std::int32_t SimDesktop::register_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, platform::HotkeyId id) {
  std::lock_guard lock(mutex_);
  for (auto& h : hotkeys_) {
    if (h.key_code == key_code && h.modifiers == carbon_modifiers) {
      journal(fmt::format("hotkey.register id={} key={} mods={:#x} taken", id.id, key_code, carbon_modifiers));
      return -9878;  // the combination is taken
    }
  }
  hotkeys_.push_back({key_code, carbon_modifiers, id});
  journal(fmt::format("hotkey.register id={} key={} mods={:#x}", id.id, key_code, carbon_modifiers));
  return 0;
}

}  // namespace zimbrel::sim
