#include "event_tap/key_tap.hpp"

#include <limits>

#include "base/log.hpp"
#include "main/hotkey_switch.hpp"
#include "main/run.hpp"
#include "platform/platform.hpp"
#include "vocab/main/trigger.hpp"

namespace zimbrel::event_tap::keys {

namespace {

// The tap, set once at start-up before the run loop; read and written only while the switch
// is held (`with_switch`, or inside a switch listener), so that changing the switch and
// enabling the tap are one step.
std::optional<platform::Tap> the_tap;

}  // namespace

std::optional<Code> key_from_event_code(std::int64_t raw) {
  if (raw < 0 || raw > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return code_from_value(static_cast<std::uint16_t>(raw));
}

platform::TapVerdict eventCallback(const platform::TapEvent& event) {
  switch (event.type) {
    case platform::EventType::tap_disabled_by_timeout: {
      log::write("Event tap timed out, re-enabling\n");
      with_switch([](bool on) {
        if (on && the_tap) platform::get().input.enable_tap(*the_tap, true);
      });
      return platform::TapVerdict::pass;
    }
    case platform::EventType::key_down: {
      const Flags held = flags_of_event(event.flags);
      main::Trigger trigger{KeyTrigger{
          .key = key_from_event_code(event.key_code),
          .command = held.command,
          .option = held.option,
          .control = held.control,
          .shift = held.shift,
      }};
      return main::run(trigger) ? platform::TapVerdict::swallow : platform::TapVerdict::pass;
    }
    default: return platform::TapVerdict::pass;
  }
}

bool create_tap() {
  auto tap = platform::get().input.create_tap(tap_mask, eventCallback);
  if (!tap) return false;
  with_switch([&](bool) { the_tap = *tap; });
  add_switch_listener([](bool now_on) {
    if (the_tap) platform::get().input.enable_tap(*the_tap, now_on);
  });
  return true;
}

bool add_tap_to_run_loop() {
  std::optional<platform::Tap> tap;
  with_switch([&](bool) { tap = the_tap; });
  return tap && platform::get().input.add_tap_to_run_loop(*tap);
}

void reset_for_tests() {
  with_switch([](bool) { the_tap.reset(); });
  reset_switch_for_tests();
}

}  // namespace zimbrel::event_tap::keys
