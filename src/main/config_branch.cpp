/*
 * Maps each config command to its service on the caller's thread; no service's result is looked
 * at.
 */
#include "main/config_branch.hpp"

#include "config/export.hpp"
#include "main/hotkey_switch.hpp"
#include "main/reload.hpp"

namespace zimbrel::main {

Status run_config(config::Command c) {
  switch (c) {
    case config::Command::Export: config::export_config(false); break;
    case config::Command::ExportJson: config::export_config(true); break;
    case config::Command::Open: config::open_config(); break;
    // Asked as a command, so this thread may wait for a reading under way.
    case config::Command::Reload: reload_config(); break;
    case config::Command::ToggleHotkeys: event_tap::keys::toggle(); break;
  }
  return {};
}

}  // namespace zimbrel::main
