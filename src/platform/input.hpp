#pragma once
// Keyboard and mouse: the session key tap, synthetic key and mouse events, the pointer, and
// the global hot keys.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/accessibility.hpp"
#include "platform/modifier_flags.hpp"

namespace zimbrel::platform {

// Event types as the tap reports them.
enum class EventType : std::uint32_t {
  left_mouse_down = 1,
  left_mouse_up = 2,
  key_down = 10,
  key_up = 11,
  flags_changed = 12,
  tap_disabled_by_timeout = 0xFFFFFFFE,
  tap_disabled_by_user_input = 0xFFFFFFFF,
};

// The tap mask of a type: 1 << type (key down, key up, flags changed: 0x1C00).
inline constexpr std::uint64_t event_mask(EventType t) { return std::uint64_t{1} << static_cast<std::uint32_t>(t); }

// What the tap sees of one event (for the two disabled notices only `type` means anything).
struct TapEvent {
  EventType type = EventType::key_down;
  std::int64_t key_code = 0;  // the system's 64-bit field, not narrowed: a reader checks its range
  std::uint64_t flags = 0;
};

enum class TapVerdict { pass, swallow };

// The tap's callback; runs on the main run loop, one event at a time.
using TapCallback = std::function<TapVerdict(const TapEvent&)>;

struct Tap {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// The modifier masks of a Carbon hot-key registration (not the event flags of
// modifier_flags.hpp).
inline constexpr std::uint32_t carbon_command = 0x100;
inline constexpr std::uint32_t carbon_shift = 0x200;
inline constexpr std::uint32_t carbon_option = 0x800;
inline constexpr std::uint32_t carbon_control = 0x1000;

// The Carbon hot-key identity: a four-character signature and an id.
struct HotkeyId {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
};
inline constexpr std::uint32_t four_cc(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// The hot-key-pressed handler; runs on the main run loop; returns the handler status (0 = noErr).
using HotkeyHandler = std::function<std::int32_t(HotkeyId)>;

class Input {
 public:
  virtual ~Input() = default;

  // The session key tap (head insert, default option) for the events in `mask`. Absent when
  // the system refuses it (no accessibility permission). The tap starts enabled but sees
  // nothing until `add_tap_to_run_loop` succeeds.
  virtual std::optional<Tap> create_tap(std::uint64_t mask, TapCallback callback) = 0;
  // Creates the tap's run-loop source and adds it to the main run loop (common modes);
  // false when the source cannot be created.
  virtual bool add_tap_to_run_loop(Tap tap) = 0;
  virtual void enable_tap(Tap tap, bool enable) = 0;
  virtual bool tap_enabled(Tap tap) = 0;

  // One key event (down or up) with exactly these flags, posted straight to a process
  // (no tap sees it; a pid that runs nothing reaches no application) ...
  virtual void post_key_to_pid(Pid pid, std::uint16_t key_code, bool down, std::uint64_t flags) = 0;
  // ... or into the login session's event stream (session taps see it; it goes to the
  // application with keyboard focus).
  virtual void post_key_to_session(std::uint16_t key_code, bool down, std::uint64_t flags) = 0;

  // A left-button event at a screen position, posted to the hardware-level event stream.
  virtual void post_mouse(EventType type, Point where, std::uint64_t flags) = 0;
  // The pointer's position (from a fresh event); absent when it cannot be read.
  virtual std::optional<Point> mouse_location() = 0;
  // Moves the pointer without generating events.
  virtual void warp_cursor(Point where) = 0;

  // Installs the one hot-key-pressed handler on the application's event target.
  virtual void install_hotkey_handler(HotkeyHandler handler) = 0;
  // A hot key for the whole system, its modifiers given as the `carbon_*` masks. Returns what
  // the system returns: 0 on success.
  virtual std::int32_t register_hotkey(std::uint32_t key_code, std::uint32_t carbon_modifiers, HotkeyId id) = 0;
};

}  // namespace zimbrel::platform
