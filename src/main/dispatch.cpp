#include "main/dispatch.hpp"

#include <string>
#include <variant>

#include "base/log.hpp"
#include "config/export.hpp"
#include "event_tap/key_tap.hpp"
#include "event_tap/keys.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/applescript.hpp"
#include "macos/drives.hpp"
#include "macos/input.hpp"
#include "main/reload.hpp"

namespace zimbrel::main {

namespace {

using macos::actions::Action;

// The `macos` branch. Bridge results are ignored: every action succeeds except those whose
// module has not landed (Unsupported) and `show_hotkeys`, whose error is the command's.
Status run_macos(const macos::actions::Command& c) {
  switch (c.command) {
    case Action::keypress:
      if (!c.key) return {};
      macos::actions::keypress(static_cast<std::uint16_t>(*c.key), event_tap::keys::event_flags(c.modifiers),
                               c.app.value_or(macos::actions::App::None), c.app.has_value());
      return {};

    // Actions on a target application: nothing without `app`.
    case Action::applescript:
      if (!c.app) return {};
      macos::run_applescript(c.text.c_str());  // `app` only enables it
      return {};
    case Action::quit:
      if (!c.app) return {};
      macos::quit_app(macos::actions::bundle_id(*c.app));
      return {};
    case Action::launch:
      if (!c.app) return {};
      (void)macos::focus_or_launch_app(macos::actions::bundle_id(*c.app), true);
      return {};
    case Action::press_button:
    case Action::close_window:
    case Action::set_checkbox:
    case Action::click_menu:
    case Action::focus_window:
      if (!c.app) return {};
      return fail(Error::Unsupported);  // lands with the accessibility bridge

    // Actions without a target application: nothing when `app` is given.
    case Action::print_current_app:
      if (c.app) return {};
      log::print("Active app: {}\n", macos::get_frontmost_bundle_id());
      return {};
    case Action::eject_all_drives:
      if (c.app) return {};
      macos::unmount_all_external_drives();
      return {};
    case Action::print_current_window:
    case Action::debug_focused_element:
      if (c.app) return {};
      return fail(Error::Unsupported);  // lands with the accessibility bridge
    case Action::show_hotkeys:
      if (c.app) return {};
      return fail(Error::Unsupported);  // lands with the hot-key window
  }
  return {};
}

// The `config` branch: always succeeds, whatever happens inside.
Status run_config(config::Command c) {
  switch (c) {
    case config::Command::Export:
      config::export_config(false);
      break;
    case config::Command::ExportJson:
      config::export_config(true);
      break;
    case config::Command::Open:
      config::open_config();
      break;
    case config::Command::Reload:
      reload_config();
      break;
    case config::Command::ToggleHotkeys:
      event_tap::keys::toggle();
      break;
  }
  return {};
}

struct Branches {
  std::pmr::memory_resource& allocator;

  // The Pro Tools, Soundminer and UCS branches route to their modules as those land.
  Status operator()(const protools::protools::Commands&) const { return fail(Error::Unsupported); }
  Status operator()(const soundminer::soundminer::Commands&) const { return fail(Error::Unsupported); }
  Status operator()(const ucs::ucs::Command&) const { return fail(Error::Unsupported); }
  Status operator()(const macos::actions::Command& c) const { return run_macos(c); }
  Status operator()(config::Command c) const { return run_config(c); }
};

}  // namespace

Status dispatch(const hotkeys::Command& command, std::pmr::memory_resource& allocator) {
  try {
    return std::visit(Branches{allocator}, command.value);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::main
