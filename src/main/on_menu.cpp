/*
 * Maps a status-menu pick's tag to its action on the main thread; an unknown tag matches no case
 * and does nothing, and no service's result is reported.
 */
#include "main/on_menu.hpp"

#include "config/export.hpp"
#include "event_tap/key_tap.hpp"
#include "event_tap/plugin.hpp"
#include "main/reload.hpp"
#include "platform/platform.hpp"

namespace zimbrel::main {

void on_menu(int tag) {
  switch (static_cast<MenuTag>(tag)) {
    case MenuTag::ExportZon:
      config::export_config(false);
      return;
    case MenuTag::ExportJson:
      config::export_config(true);
      return;
    case MenuTag::Reload:
      reload_config();
      return;
    case MenuTag::Open:
      config::open_config();
      return;
    case MenuTag::Documentation:
      (void)platform::get().workspace.open(documentation_address);  // waits for `open` to end
      return;
    case MenuTag::InstallPlugin:
      event_tap::socket::install_plugin();
      return;
    // Goes through the switch's own lock, so the check mark changes by the switch's listener
    // rather than here.
    case MenuTag::ToggleHotkeys:
      event_tap::keys::toggle();
      return;
    case MenuTag::ShowHotkeys:
      return;  // lands with the hot-key window
  }
}

}  // namespace zimbrel::main
