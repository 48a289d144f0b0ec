#include "macos_actions/run.hpp"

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

Status run(const Command& c, hotkeys::Bindings registry, std::pmr::memory_resource& allocator) {
  switch (c.command) {
    case Action::keypress:
      if (!c.key) return {};
      keypress(static_cast<std::uint16_t>(*c.key), event_tap::keys::event_flags(c.modifiers), c.app.value_or(App::None),
               c.app.has_value());
      return {};

    // Actions on a target application: nothing without `app`.
    case Action::applescript:
      if (!c.app) return {};
      return run_applescript(c.text);  // `app` only enables it
    case Action::quit:
      if (!c.app) return {};
      quit_app(bundle_id(*c.app));
      return {};
    case Action::launch:
      if (!c.app) return {};
      (void)focus_or_launch_app(bundle_id(*c.app), true);
      return {};
    case Action::press_button:
      if (!c.app) return {};
      pressButton(bundle_id(*c.app), c.window, c.button);
      return {};
    case Action::close_window:
      if (!c.app) return {};
      closeWindow(bundle_id(*c.app), c.window);
      return {};
    case Action::set_checkbox:
      if (!c.app) return {};
      setCheckbox(bundle_id(*c.app), c.window, c.checkbox, c.toggle);
      return {};
    case Action::click_menu:
      if (!c.app) return {};
      (void)focus_app(*c.app, true);
      click_menu_for_app(*c.app, c.menu_path);
      return {};
    case Action::focus_window:
      if (!c.app) return {};
      (void)focusWindow(bundle_id(*c.app), c.window);
      return {};

    // Actions without a target application: nothing when `app` is given.
    case Action::print_current_app:
      if (c.app) return {};
      log::print("Active app: {}\n", get_frontmost_bundle_id());
      return {};
    case Action::eject_all_drives:
      if (c.app) return {};
      unmount_all_external_drives();
      return {};
    case Action::print_current_window:
      if (c.app) return {};
      log::print("Current Window: {}\n", frontmost_window_title());
      debug_focused_ui_element();
      return {};
    case Action::debug_focused_element:
      if (c.app) return {};
      debug_focused_ui_element();
      return {};
    case Action::show_hotkeys:
      if (c.app) return {};
      return show_hotkeys(registry, allocator);
  }
  return {};
}

}  // namespace zimbrel::macos::actions
