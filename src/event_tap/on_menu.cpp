#include "event_tap/on_menu.hpp"

#include <memory_resource>
#include <new>
#include <optional>
#include <utility>

#include "event_tap/socket/plugin.hpp"
#include "main/dispatch.hpp"
#include "main/reload.hpp"
#include "platform/platform.hpp"

namespace zimbrel::main {

namespace {

// The command an entry stands for; none for the entries `on_menu` handles itself.
std::optional<hotkeys::Command> command_of(MenuTag tag) {
  switch (tag) {
    case MenuTag::ExportZon: return hotkeys::Command{config::Command::Export};
    case MenuTag::ExportJson: return hotkeys::Command{config::Command::ExportJson};
    case MenuTag::Open: return hotkeys::Command{config::Command::Open};
    case MenuTag::ToggleHotkeys: return hotkeys::Command{config::Command::ToggleHotkeys};
    case MenuTag::ShowHotkeys: {
      macos::actions::Command show;
      show.command = macos::actions::Action::show_hotkeys;
      return hotkeys::Command{std::move(show)};
    }
    case MenuTag::Reload:  // asked as the main loop's own (main/reload.hpp)
    case MenuTag::Documentation:
    case MenuTag::InstallPlugin: break;
  }
  return std::nullopt;
}

}  // namespace

void on_menu(int tag) {
  const auto picked = static_cast<MenuTag>(tag);
  switch (picked) {
    case MenuTag::Documentation:
      (void)platform::get().workspace.open(documentation_address);  // waits for `open` to end
      return;
    case MenuTag::InstallPlugin: event_tap::socket::install_plugin(); return;
    case MenuTag::Reload: reload_config(Asker::main_loop); return;  // never waits on another reload
    default:
      try {
        std::pmr::monotonic_buffer_resource scratch;  // the command's memory, gone with it
        if (auto command = command_of(picked)) (void)dispatch(*command, scratch);
      } catch (const std::bad_alloc&) {
        // No memory for the command: the pick does nothing.
      }
      return;
  }
}

}  // namespace zimbrel::main
