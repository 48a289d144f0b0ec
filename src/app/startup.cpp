#include "app/startup.hpp"

#include <cstdlib>
#include <string>

#include "app/crash.hpp"
#include "base/arena.hpp"
#include "base/log.hpp"
#include "base/os/heap_trim.hpp"
#include "base/thread.hpp"
#include "config/builtin.hpp"
#include "config/load.hpp"
#include "config/paths.hpp"
#include "event_tap/key_tap.hpp"
#include "event_tap/midi.hpp"
#include "event_tap/on_menu.hpp"
#include "event_tap/resolver.hpp"
#include "event_tap/socket/listen.hpp"
#include "event_tap/socket/plugin.hpp"
#include "event_tap/socket/server.hpp"
#include "event_tap/status_item.hpp"
#include "macos/carbon.hpp"
#include "macos/dialog_watch.hpp"
#include "main/hotkey_switch.hpp"
#include "main/registry.hpp"
#include "main/tap_sequence.hpp"
#include "platform/platform.hpp"
#include "ucs/tables/tables.hpp"

namespace zimbrel::app {

namespace {

// Step 9: the control socket and the Stream Deck plug-in. Every failure skips the rest of
// the block with one line that says why. Returns false when another daemon already runs for
// this home: a second one would run every hot key twice.
bool start_control_socket() {
  std::string path;
  auto socket = event_tap::socket::open_control_socket(config::config_dir(), &path);
  if (socket.other_daemon) return false;
  if (!socket.fd) return true;
  event_tap::socket::server.store(*socket.fd);
  if (auto started = base::spawn_detached([] { event_tap::socket::serve(); }); !started) {
    // No thread serves it: gone before that is said, as if it had never been made.
    event_tap::socket::close_control_socket(*socket.fd, path);
    event_tap::socket::server.store(-1);
    log::level(log::Level::warning,
               fmt::format("no control socket: its thread cannot start: error.{}", error_name(started.error())));
    return true;
  }
  event_tap::socket::install_plugin();
  return true;
}

}  // namespace

int start(std::string_view version) {
  // 1-2. Process basics and the arena.
  install_signal_handlers();
  base::os::keep_heap_thresholds();
  (void)base::arena();

  // 3. HOME; an empty value is accepted.
  const char* home = std::getenv("HOME");
  if (home == nullptr) {
    log::error(Error::NoHomeDir);
    return 1;
  }

  // 4. Paths.
  config::set_paths(home);

  // 5. Bindings: the loaded table, the built-in one when the file cannot be parsed, and the
  //    built-in one kept when the folder or file cannot be read. Nothing is printed.
  if (auto loaded = config::read_bindings(config::config_dir()); loaded && *loaded) {
    (void)main::set_registry(std::move(**loaded));
  }

  // 6. UCS tables, one per language, over the compiled-in list, in the process arena.
  if (auto built = ucs::ucs::build(); !built) {
    log::error(built.error());
    return 1;
  }

  // Multi-tap sequences get their resolver before the first trigger source starts.
  event_tap::multitap::set_resolver(&event_tap::multitap::resolve_thread);

  // 7. Global hot keys: Return with Command+Option+Control (id 1) and with Command+Shift+Option
  //    (id 2).
  macos::carbon::install_carbon_handler();
  macos::carbon::set_hotkey_callback(&macos::carbon::on_hotkey);
  constexpr auto return_key = event_tap::keys::code_value(event_tap::keys::Code::return_key);
  macos::carbon::register_carbon_hotkey(
      return_key, platform::carbon_command | platform::carbon_option | platform::carbon_control, 1);
  macos::carbon::register_carbon_hotkey(return_key,
                                        platform::carbon_command | platform::carbon_shift | platform::carbon_option, 2);

  // 8. MIDI input.
  event_tap::midi::set_midi_callback(&event_tap::midi::on_midi);
  event_tap::midi::start_midi();

  // 9. Control socket and plug-in; a daemon already serving this home ends this one.
  if (!start_control_socket()) return 1;

  // 10. Dialog watcher.
  macos::dialog_watch::dialog_watch_start(macos::dialog_watch::rules);

  // 11. Status-menu callback.
  event_tap::status_item::set_menu_callback(&main::on_menu);

  // 12. Keyboard tap. Without it the daemon has no purpose: end quietly (status 0).
  if (!event_tap::keys::create_tap()) {
    log::write("Failed to create Event Tap.  Check accessibility permissions.\n");
    return 0;
  }
  if (!event_tap::keys::add_tap_to_run_loop()) {
    log::write("Failed to create loop source\n");
    return 0;
  }

  // 13. Marker file: hot keys start switched off while it exists.
  event_tap::keys::apply_marker();
  event_tap::keys::add_switch_listener([](bool on) { event_tap::status_item::set_hotkeys_enabled(on); });

  // 14. Run loop; it returns only when the application terminates.
  std::string version_text(version);
  event_tap::status_item::run_app_loop_menu_item(version_text.c_str(), event_tap::keys::enabled());
  return 0;
}

}  // namespace zimbrel::app
