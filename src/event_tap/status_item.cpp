#include "event_tap/status_item.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zimbrel::event_tap::status_item {

using platform::CheckState;
using platform::MenuAction;
using platform::MenuEntry;

namespace {

// Tags of the entries, as main::MenuTag numbers them.
constexpr std::int32_t tag_export_zon = 1;
constexpr std::int32_t tag_export_json = 2;
constexpr std::int32_t tag_reload = 3;
constexpr std::int32_t tag_open = 4;
constexpr std::int32_t tag_documentation = 5;
constexpr std::int32_t tag_install_plugin = 6;
constexpr std::int32_t tag_toggle_hotkeys = 7;
constexpr std::int32_t tag_show_hotkeys = 8;

constexpr std::uint64_t option_mask = 0x80000;

std::atomic<MenuCallback> g_menu_callback{nullptr};

// The one target, kept for the process; only the main thread touches it.
std::unique_ptr<MenuTarget> menuTarget;

// Index of "Enable Hotkeys" in the menu, once the menu exists (main thread only after that).
std::atomic<std::ptrdiff_t> g_hotkeys_entry{-1};
// The latest switch state reported by `set_hotkeys_enabled`.
std::atomic<bool> g_hotkeys_wanted{true};

MenuEntry tagged(std::string title, std::int32_t tag) {
  MenuEntry e;
  e.title = std::move(title);
  e.tag = tag;
  e.action = MenuAction::target;
  return e;
}

MenuEntry separator() {
  MenuEntry e;
  e.separator = true;
  return e;
}

std::vector<MenuEntry> build_menu(const char* version, bool hotkeys_enabled) {
  std::vector<MenuEntry> menu;

  MenuEntry title;
  title.title = fmt::format("zimbrel v{}", version == nullptr ? "" : version);
  title.action = MenuAction::none;
  menu.push_back(std::move(title));
  menu.push_back(separator());

  MenuEntry hotkeys = tagged("Enable Hotkeys", tag_toggle_hotkeys);
  hotkeys.state = hotkeys_enabled ? CheckState::on : CheckState::off;
  menu.push_back(std::move(hotkeys));
  menu.push_back(tagged("View Hotkeys", tag_show_hotkeys));
  menu.push_back(tagged("View Documentation", tag_documentation));
  menu.push_back(separator());

  menu.push_back(tagged("Export Config", tag_export_json));
  MenuEntry zon = tagged("Export Config (.zon)", tag_export_zon);
  zon.key_modifiers = option_mask;
  zon.alternate = true;
  menu.push_back(std::move(zon));
  menu.push_back(tagged("Reload Config File", tag_reload));
  menu.push_back(tagged("Open Config in Text Editor", tag_open));
  menu.push_back(separator());

  menu.push_back(tagged("Install Stream Deck Plugin", tag_install_plugin));
  menu.push_back(separator());

  MenuEntry quit;
  quit.title = "Quit";
  quit.action = MenuAction::terminate;
  quit.key_equivalent = "q";
  menu.push_back(std::move(quit));
  return menu;
}

}  // namespace

void set_menu_callback(MenuCallback callback) { g_menu_callback.store(callback); }

void MenuTarget::menuItemClicked(std::size_t index) {
  auto& shell = platform::get().shell;
  auto entry = shell.status_entry(index);
  if (!entry) return;
  if (entry->tag == tag_toggle_hotkeys) {
    shell.set_status_entry_state(index, entry->state == CheckState::on ? CheckState::off : CheckState::on);
  }
  if (MenuCallback callback = g_menu_callback.load()) callback(entry->tag);
}

void set_hotkeys_enabled(bool enabled) {
  g_hotkeys_wanted.store(enabled);
  platform::get().shell.post_main([] {
    std::ptrdiff_t index = g_hotkeys_entry.load();
    if (index < 0) return;
    auto& shell = platform::get().shell;
    auto entry = shell.status_entry(static_cast<std::size_t>(index));
    if (!entry) return;
    CheckState wanted = g_hotkeys_wanted.load() ? CheckState::on : CheckState::off;
    if (entry->state != wanted) shell.set_status_entry_state(static_cast<std::size_t>(index), wanted);
  });
}

void run_app_loop_menu_item(const char* version, bool hotkeys_enabled) {
  auto& shell = platform::get().shell;
  if (!shell.set_status_image("bolt.fill", "zimbrel")) shell.set_status_title("⚡");

  menuTarget = std::make_unique<MenuTarget>();

  auto menu = build_menu(version, hotkeys_enabled);
  std::ptrdiff_t hotkeys_index = -1;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].tag == tag_toggle_hotkeys) hotkeys_index = static_cast<std::ptrdiff_t>(i);
  }
  // Picks arrive on the main thread, where `menuTarget` lives.
  shell.set_status_menu(std::move(menu), [](std::size_t index) {
    if (menuTarget) menuTarget->menuItemClicked(index);
  });
  g_hotkeys_entry.store(hotkeys_index);

  shell.run();
}

}  // namespace zimbrel::event_tap::status_item
