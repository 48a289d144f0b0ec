/*
 * Carries out one command. target sorts each action by whether it needs, refuses or accepts an
 * application. run rejects a command whose application presence does not fit, then dispatches to
 * the macOS helpers, mostly by the application's bundle identifier. Every path but applescript and
 * show_hotkeys returns an empty Status, whatever the helper did.
 */
#include "macos_actions/run.hpp"

#include <utility>

#include "base/log.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/applescript.hpp"
#include "macos/drives.hpp"
#include "macos/input.hpp"
#include "macos/inspect.hpp"
#include "macos/menu_bar.hpp"
#include "macos/window_title.hpp"
#include "macos/windows.hpp"
#include "macos_actions/show_hotkeys.hpp"
#include "vocab/event_tap/keys.hpp"

namespace zimbrel::macos::actions {

namespace {

// What an action asks of `app`: an application to act on, none (it acts on the daemon or the
// whole desktop), or either. Given the wrong one, the action does nothing.
enum class Target { either, needed, refused };

// Every action is listed; a value the switch does not name reaches the final return and counts as
// either.
constexpr Target target(Action action) {
  switch (action) {
    case Action::keypress: return Target::either;
    case Action::applescript:
    case Action::quit:
    case Action::launch:
    case Action::press_button:
    case Action::close_window:
    case Action::set_checkbox:
    case Action::click_menu:
    case Action::focus_window: return Target::needed;
    case Action::print_current_app:
    case Action::eject_all_drives:
    case Action::print_current_window:
    case Action::debug_focused_element:
    case Action::show_hotkeys: return Target::refused;
  }
  return Target::either;
}

}  // namespace

Status run(const Command& c, windows::HotkeyTable registry) {
  // This check comes first so the cases below can dereference c.app without testing it.
  switch (target(c.command)) {
    case Target::either: break;
    case Target::needed:
      if (!c.app) return {};
      break;
    case Target::refused:
      if (c.app) return {};
      break;
  }
  switch (c.command) {
    case Action::keypress:
      // A keypress without a key does nothing.
      if (!c.key) return {};
      // App::None is passed when no application is named, and the last argument tells keypress
      // whether one was.
      keypress(event_tap::keys::code_value(*c.key), event_tap::keys::event_flags(c.modifiers),
               c.app.value_or(App::None), c.app.has_value());
      return {};

    case Action::applescript: return run_applescript(c.text);  // `app` only enables it
    case Action::quit: quit_app(bundle_id(*c.app)); return {};
    case Action::launch: (void)focus_or_launch_app(bundle_id(*c.app), true); return {};
    case Action::press_button: pressButton(bundle_id(*c.app), c.window, c.button); return {};
    case Action::close_window: closeWindow(bundle_id(*c.app), c.window); return {};
    case Action::set_checkbox: setCheckbox(bundle_id(*c.app), c.window, c.checkbox, c.toggle); return {};
    case Action::click_menu:
      (void)focus_app(*c.app, true);
      click_menu_for_app(*c.app, c.menu_path);
      return {};
    case Action::focus_window: (void)focusWindow(bundle_id(*c.app), c.window); return {};

    case Action::print_current_app: log::print("Active app: {}\n", get_frontmost_bundle_id()); return {};
    case Action::eject_all_drives: unmount_all_external_drives(); return {};
    case Action::print_current_window:
      // The window title is printed, then the focused element is dumped as well.
      log::print("Current Window: {}\n", frontmost_window_title());
      debug_focused_ui_element();
      return {};
    case Action::debug_focused_element: debug_focused_ui_element(); return {};
    // The registry, taken by value, is moved on to show_hotkeys.
    case Action::show_hotkeys: return show_hotkeys(std::move(registry));
  }
  return {};
}

}  // namespace zimbrel::macos::actions
