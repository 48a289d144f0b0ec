#pragma once
// The status item in the system menu bar, its menu, and the application run loop that hosts
// the main thread for the rest of the process.
//
// Menu picks reach the registered callback on the main thread with the entry's tag (the
// values of main::MenuTag). The "Enable Hotkeys" entry shows the hot-key switch: a pick of it
// flips its check mark before the callback runs, and the switch reports every change (from
// the menu or from a command on any thread) through `set_hotkeys_enabled`, so the mark always
// follows the switch's real state.
#include <cstddef>
#include <cstdint>

namespace zimbrel::event_tap::status_item {

// The status-menu handler: takes the picked entry's tag.
using MenuCallback = void (*)(int tag);

// Stores the handler called for every tagged pick (set once at start-up, before the run loop).
void set_menu_callback(MenuCallback callback);

// Builds the status item ("bolt.fill" symbol, or the title "⚡" when there is none) and its
// menu, then runs the application loop on the calling (main) thread. Returns only
// when the loop ends ("Quit"). `version` is the build's version text ("zimbrel v<version>" is
// the menu's first line); `hotkeys_enabled` gives "Enable Hotkeys" its starting check mark.
void run_app_loop_menu_item(const char* version, bool hotkeys_enabled);

// Sets the check mark of "Enable Hotkeys" to the switch's state. Safe from any thread: the
// change is posted to the main queue, and the task applies the latest value given, so call it
// inside the switch's own guarded step (with its lock held) after each change. A change
// reported before the menu exists is applied when the run loop starts, over the state given
// to `run_app_loop_menu_item`.
void set_hotkeys_enabled(bool enabled);

// The target of every tagged menu entry.
class MenuTarget {
 public:
  // A pick of the entry at `index` of the status menu (main thread): the "Enable Hotkeys"
  // entry's mark flips (off when on, on when off or mixed), then the callback, if any, gets the
  // entry's tag.
  void menuItemClicked(std::size_t index);
};

}  // namespace zimbrel::event_tap::status_item
