#pragma once
// The person at the simulated machine: what a user (or a test, through the desktop's socket)
// does to it, and what they can read off it. Each action changes the machine as the user's
// gesture would and journals it; what the daemon is told of it arrives as on the real system
// (key-tap events, hot keys and menu picks on the main loop, MIDI on the MIDI thread).
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/input.hpp"
#include "sim/machine.hpp"
#include "sim/shell.hpp"
#include "sim/toolkit.hpp"

namespace zimbrel::sim {

class Person {
 public:
  Person(Machine& machine, SimInput& input, SimShell& shell, SimToolkit& toolkit)
      : m_(machine), input_(input), shell_(shell), toolkit_(toolkit) {}

  struct KeyResult {
    bool delivered = false;  // both events went through the tap callback in time
    std::string down, up;    // "pass", "swallow", or "untapped"
  };
  // Presses a key: key down then key up through the session tap (on the main loop). Waits up
  // to `wait_ms` for the verdicts.
  KeyResult press_key(std::uint16_t code, std::uint64_t flags, std::int64_t wait_ms);
  // Presses several keys in a row as fast as fingers drum: every key's down and up in one batch
  // of the main loop, in order. Waits up to `wait_ms` for the verdicts; all of them or none
  // (`delivered` false) come back.
  struct Press {
    std::uint16_t code = 0;
    std::uint64_t flags = 0;
  };
  std::vector<KeyResult> press_keys(const std::vector<Press>& presses, std::int64_t wait_ms);
  // The system disables the tap on a time-out and sends the notice.
  std::expected<void, std::string> tap_timeout();
  std::expected<void, std::string> fire_hotkey(std::uint32_t id);
  // One event list from a source, by name, else by index.
  std::expected<void, std::string> send_midi(std::string_view source, std::vector<std::uint32_t> words);
  // Picks a status-menu entry by title or tag.
  std::expected<void, std::string> pick(std::string_view title_or_tag);
  std::expected<void, std::string> make_front(std::string_view bundle_id);
  std::expected<platform::Pid, std::string> launch(std::string_view bundle_id);
  std::expected<void, std::string> quit(std::string_view bundle_id);
  // How the application answers a request to quit from now on: at once (0), `ms` later, or
  // never (less than 0). Any installed application, running or not.
  std::expected<void, std::string> set_quit_delay(std::string_view bundle_id, std::int64_t ms);
  // Opens one of the application's window templates by name (the dialogs are templates of Pro
  // Tools), or a plain window with that title when there is no such template.
  std::expected<void, std::string> open_window(std::string_view bundle_id, std::string_view name);
  // The same, `delay_ms` from now on the machine's clock (the application opens it by itself).
  std::expected<void, std::string> open_window_later(std::string_view bundle_id, std::string_view name,
                                                     std::int64_t delay_ms);
  std::expected<void, std::string> close_window(std::string_view bundle_id, std::string_view title);
  // Sets an element's AXValue (first element with that identifier).
  std::expected<void, std::string> set_value(std::string_view bundle_id, std::string_view identifier,
                                             std::string_view value);
  // A left click at a screen position (down and up), as the user makes it.
  void click(platform::Point where);
  // Acts in the headless windows (ui_actions.hpp).
  std::expected<void, std::string> ui_action(std::string_view verb, std::string_view argument);

  // What a person reads off the machine (readouts.cpp).
  std::expected<std::string, std::string> tree(std::string_view bundle_id);
  std::string status_menu_text();
  std::string tap_text();
  std::string apps_text();
  std::optional<std::string> pasteboard();
  // The headless windows, their views and table rows.
  std::string ui_text();
  // One headless window by title, as `ui_text` shows it (frame, fields, detail line, table
  // rows, selection and sort), after the line of the application and the pasteboard.
  std::expected<std::string, std::string> window_text(std::string_view title);

 private:
  using Outcome = std::expected<void, std::string>;
  // Acts on the running application with that bundle identifier under the lock, then delivers
  // what the act caused; "not running" when there is none.
  Outcome with_running_app(std::string_view bundle_id, const std::function<Outcome(App&, Machine::Deliveries&)>& act);

  Machine& m_;
  SimInput& input_;
  SimShell& shell_;
  SimToolkit& toolkit_;
};

}  // namespace zimbrel::sim
