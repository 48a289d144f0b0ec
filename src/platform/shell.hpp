#pragma once
// The application shell: the main run loop and its queues, the status item and its menu, the
// pasteboard and application activation.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modifier_flags.hpp"

namespace zimbrel::platform {

enum class CheckState : std::int8_t { off = 0, on = 1, mixed = -1 };

// What a status-menu entry does when picked.
enum class MenuAction : std::uint8_t {
  none,       // no action and no target: shown disabled, cannot be picked
  target,     // calls the menu's pick handler with the entry's index
  terminate,  // the application's terminate: ends the run loop
};

struct MenuEntry {
  std::string title;
  bool separator = false;
  std::int32_t tag = 0;
  MenuAction action = MenuAction::none;
  CheckState state = CheckState::off;
  std::string key_equivalent;                  // "" for none
  std::uint64_t key_modifiers = flag_command;  // key-equivalent modifier mask
  bool alternate = false;                      // replaces the entry before it while its modifiers are held
};

// Called on the main run loop with the index of the picked entry (in the list given to
// `set_status_menu`).
using MenuPickHandler = std::function<void(std::size_t index)>;

enum class ActivationPolicy : std::uint8_t { regular, accessory, prohibited };

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs the application's main loop on the calling thread (the main thread) until
  // `terminate`; the posted tasks, taps, hot keys, menu picks and notices run inside it.
  virtual void run() = 0;
  // Ends the main loop; `run` returns once the task that called it is done.
  virtual void terminate() = 0;
  virtual bool on_main_thread() = 0;

  // Queues a task on the main queue: tasks run one at a time, in the order posted; delayed
  // tasks run no earlier than `delay_ms` after posting, in order of their due time.
  virtual void post_main(std::function<void()> task) = 0;
  virtual void post_main_after(std::int64_t delay_ms, std::function<void()> task) = 0;
  // Runs a task on a background queue of high priority (returns at once).
  virtual void post_background(std::function<void()> task) = 0;

  // The status item: a symbol image with an accessibility description (false when the system
  // has no such image), or a title.
  virtual bool set_status_image(std::string_view symbol, std::string_view description) = 0;
  virtual void set_status_title(std::string_view title) = 0;
  // Replaces the status item's menu.
  virtual void set_status_menu(std::vector<MenuEntry> entries, MenuPickHandler on_pick) = 0;
  // State of one entry of the status menu (main thread).
  virtual std::optional<MenuEntry> status_entry(std::size_t index) = 0;
  virtual void set_status_entry_state(std::size_t index, CheckState state) = 0;

  // The general pasteboard.
  virtual void clear_pasteboard() = 0;
  virtual void set_pasteboard_string(std::string_view text) = 0;
  virtual std::optional<std::string> pasteboard_string() = 0;

  // This application's activation.
  virtual ActivationPolicy activation_policy() = 0;
  virtual void set_activation_policy(ActivationPolicy policy) = 0;
  virtual void activate_ignoring_other_apps() = 0;
  // Hides this application; activation returns to the application in front before.
  virtual void hide() = 0;
};

}  // namespace zimbrel::platform
