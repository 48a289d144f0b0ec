// SimInput: the input port over the machine.
#include "sim/input.hpp"

#include <fmt/format.h>

#include "vocab/event_tap/keys.hpp"

namespace zimbrel::sim {

using platform::EventType;
using platform::Pid;

// A refused tap gets no id and a "tap.refused" line. An accepted one takes the next id from the
// numbering shared with nodes and observers. It sees no events until add_tap_to_run_loop marks it
// in the run loop, because tap_callback_locked needs that mark as well as the enabled flag.
std::optional<platform::Tap> SimInput::create_tap(std::uint64_t mask, platform::TapCallback callback) {
  std::lock_guard lock(m_.mutex);
  if (!m_.trusted || !callback) {
    m_.record("tap.refused");
    return std::nullopt;
  }
  std::uint64_t id = m_.next_id++;
  m_.taps[id] = TapRec{mask, std::move(callback), true, false};
  m_.record(fmt::format("tap.create mask={:#x}", mask));
  return platform::Tap{id};
}

// An unknown tap gives false without a journal line. With tap_source_fails set, the tap stays out
// of the run loop, so no key event ever reaches its callback.
bool SimInput::add_tap_to_run_loop(platform::Tap tap) {
  std::lock_guard lock(m_.mutex);
  auto it = m_.taps.find(tap.id);
  if (it == m_.taps.end()) return false;
  if (m_.tap_source_fails) {
    m_.record("tap.run_loop failed");
    return false;
  }
  it->second.in_run_loop = true;
  m_.record("tap.run_loop");
  return true;
}

// An unknown tap is ignored without a journal line. A known one is journalled even when the flag
// does not change.
void SimInput::enable_tap(platform::Tap tap, bool enable) {
  std::lock_guard lock(m_.mutex);
  auto it = m_.taps.find(tap.id);
  if (it == m_.taps.end()) return;
  it->second.enabled = enable;
  m_.record(fmt::format("tap.enable {}", enable ? 1 : 0));
}

// An unknown tap reads as disabled.
bool SimInput::tap_enabled(platform::Tap tap) {
  std::lock_guard lock(m_.mutex);
  auto it = m_.taps.find(tap.id);
  return it != m_.taps.end() && it->second.enabled;
}

// Every post is journalled, but only a key down to an application found by that pid acts. Key ups
// and unknown pids stop after the journal line. What the application's reaction causes is
// collected in `out` and handed to the main loop once the lock is let go.
void SimInput::post_key_to_pid(Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags) {
  Machine::Deliveries out;
  {
    std::lock_guard lock(m_.mutex);
    m_.record(fmt::format("key.post pid={} code={} flags={:#x} {}", pid, key_code, flags, down ? "down" : "up"));
    App* app = m_.app_by_pid_locked(pid);
    if (app != nullptr && down) {
      m_.app_key_locked(*app, key_code, flags, out);
      // Escape closes an open popup of that application.
      if (key_code == event_tap::keys::code_value(event_tap::keys::Code::escape)) m_.escape_popups_locked(*app);
    }
  }
  m_.deliver(std::move(out));
}

// The matching tap's callback is copied under the lock and run on the main loop without it. With
// no enabled tap in the run loop for this event type, the post ends after its journal line, and no
// verdict line is written.
void SimInput::post_key_to_session(std::uint16_t key_code, bool down, std::uint64_t flags) {
  platform::TapCallback cb;
  {
    std::lock_guard lock(m_.mutex);
    m_.record(fmt::format("key.post session code={} flags={:#x} {}", key_code, flags, down ? "down" : "up"));
    cb = m_.tap_callback_locked(down ? EventType::key_down : EventType::key_up);
  }
  if (!cb) return;
  // Events posted into the session pass the session's taps, ours included.
  m_.to_main([this, cb, key_code, down, flags] { m_.pass_tap(cb, down, key_code, flags); });
}

// Only a left mouse down acts, and only on the front application. The early returns leave `out`
// empty, so the final deliver hands nothing on.
void SimInput::post_mouse(EventType type, platform::Point where, std::uint64_t flags) {
  Machine::Deliveries out;
  {
    std::lock_guard lock(m_.mutex);
    const char* name = type == EventType::left_mouse_down ? "left_down"
                       : type == EventType::left_mouse_up ? "left_up"
                                                          : "other";
    m_.record(fmt::format("mouse.post {} x={:.0f} y={:.0f} flags={:#x}", name, where.x, where.y, flags));
    if (type != EventType::left_mouse_down) return;
    App* app = m_.app_by_pid_locked(m_.front);
    if (app == nullptr) return;
    // What lies under the pointer: an item of an open popup, or a control in a window.
    std::uint64_t hit = 0;
    // Popups are tried newest first, and windows (front first) only when no popup element was hit.
    // A popup over a window therefore takes the click, and the frontmost window under the pointer
    // wins.
    auto popups = m_.popups_locked(*app);
    for (auto it = popups.rbegin(); it != popups.rend() && hit == 0; ++it) hit = m_.hit_test_locked(*it, where);
    for (auto w : m_.windows_locked(*app)) {
      if (hit != 0) break;
      hit = m_.hit_test_locked(w, where);
    }
    // The walk goes from the hit element up through its parents, and the first element that
    // qualifies ends it. A popup's menu item is pressed. An element naming a popup opens it,
    // unless that popup is marked never to open.
    for (Node* n = m_.node_locked(hit); n != nullptr; n = m_.node_locked(n->parent)) {
      if (n->role == "AXMenuItem" && n->popup_item != nullptr) {
        m_.press_locked(*app, *n, out);
        break;
      }
      if (!n->popup.empty()) {
        auto popup = app->popups.find(n->popup);
        if (popup != app->popups.end() && popup->second.open != PopupOpen::never) m_.open_popup_locked(*app, n->id);
        break;
      }
    }
  }
  m_.deliver(std::move(out));
}

// This always has a value: the stored pointer, which starts at (0, 0).
std::optional<platform::Point> SimInput::mouse_location() {
  std::lock_guard lock(m_.mutex);
  return m_.mouse;
}

// Only the stored pointer moves and no event is posted. post_mouse hit-tests the point it is
// given, not this one.
void SimInput::warp_cursor(platform::Point where) {
  std::lock_guard lock(m_.mutex);
  m_.mouse = where;
  m_.record(fmt::format("mouse.warp x={:.0f} y={:.0f}", where.x, where.y));
}

// Replaces any handler installed before.
void SimInput::install_hotkey_handler(platform::HotkeyHandler handler) {
  std::lock_guard lock(m_.mutex);
  m_.hotkey_handler = std::move(handler);
  m_.record("hotkey.handler");
}

// Each key code and modifier pair can be held once. A second registration of the same pair is
// refused and journalled as taken, whatever its id, and the list is left as it was. Ids themselves
// are not checked for repeats.
std::int32_t SimInput::register_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, platform::HotkeyId id) {
  std::lock_guard lock(m_.mutex);
  for (auto& h : m_.hotkeys) {
    if (h.key_code == key_code && h.modifiers == carbon_modifiers) {
      m_.record(fmt::format("hotkey.register id={} key={} mods={:#x} taken", id.id, key_code, carbon_modifiers));
      return -9878;  // the combination is taken
    }
  }
  m_.hotkeys.push_back({key_code, carbon_modifiers, id});
  m_.record(fmt::format("hotkey.register id={} key={} mods={:#x}", id.id, key_code, carbon_modifiers));
  return 0;
}

}  // namespace zimbrel::sim
