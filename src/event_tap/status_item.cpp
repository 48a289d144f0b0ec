/*
 * Builds the status item's menu as a list of platform entries, hands it to the shell with a pick
 * handler, and then runs the shell's loop on the calling thread. Three pieces of state are shared
 * across threads: the pick callback, the index of the "Enable Hotkeys" entry (stored once the menu
 * is installed), and the latest wanted switch state. A task posted to the main queue reads the
 * wanted state and applies it, but only once the index is known. Each pick goes through
 * `menuTarget.menuItemClicked`, which flips the hot-key mark before the callback sees the tag.
 */
#include "event_tap/status_item.hpp"

#include <fmt/format.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "vocab/main/menu_tag.hpp"

namespace zimbrel::event_tap::status_item {

using platform::CheckState;
using platform::MenuAction;
using platform::MenuEntry;

namespace {

using main::MenuTag;

// Set at start-up and read on the main thread at each pick; while it is null, a pick of "Enable
// Hotkeys" only flips the mark.
std::atomic<MenuCallback> g_menu_callback{nullptr};

// The one target, kept for the process; only the main thread touches it.
MenuTarget menuTarget;

// Index of "Enable Hotkeys" in the menu, once the menu exists (main thread only after that).
std::atomic<std::ptrdiff_t> g_hotkeys_entry{-1};
// The latest switch state reported by `set_hotkeys_enabled`.
std::atomic<bool> g_hotkeys_wanted{true};

// A tagged entry sends its pick to the target, carrying the tag as a 32-bit integer.
MenuEntry tagged(std::string title, MenuTag tag) {
  MenuEntry e;
  e.title = std::move(title);
  e.tag = static_cast<std::int32_t>(tag);
  e.action = MenuAction::target;
  return e;
}

MenuEntry separator() {
  MenuEntry e;
  e.separator = true;
  return e;
}

// A null `version` still gives a title, with nothing after the "v"; the title entry has no action.
std::vector<MenuEntry> build_menu(const char* version, bool hotkeys_enabled) {
  std::vector<MenuEntry> menu;

  MenuEntry title;
  title.title = fmt::format("zimbrel v{}", version == nullptr ? "" : version);
  title.action = MenuAction::none;
  menu.push_back(std::move(title));
  menu.push_back(separator());

  MenuEntry hotkeys = tagged("Enable Hotkeys", MenuTag::ToggleHotkeys);
  hotkeys.state = hotkeys_enabled ? CheckState::on : CheckState::off;
  menu.push_back(std::move(hotkeys));
  menu.push_back(tagged("View Hotkeys", MenuTag::ShowHotkeys));
  menu.push_back(tagged("View Documentation", MenuTag::Documentation));
  menu.push_back(separator());

  menu.push_back(tagged("Export Config", MenuTag::ExportJson));
  MenuEntry zon = tagged("Export Config (.zon)", MenuTag::ExportZon);
  zon.key_modifiers = platform::flag_option;
  zon.alternate = true;
  menu.push_back(std::move(zon));
  menu.push_back(tagged("Reload Config File", MenuTag::Reload));
  menu.push_back(tagged("Open Config in Text Editor", MenuTag::Open));
  menu.push_back(separator());

  menu.push_back(tagged("Install Stream Deck Plugin", MenuTag::InstallPlugin));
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

// An index the shell has no entry for is dropped, and the callback is not called.
void MenuTarget::menuItemClicked(std::size_t index) {
  auto& shell = platform::get().shell;
  auto entry = shell.status_entry(index);
  if (!entry) return;
  if (entry->tag == static_cast<std::int32_t>(MenuTag::ToggleHotkeys)) {
    // Only `on` turns off, so `off` and `mixed` both become `on`.
    shell.set_status_entry_state(index, entry->state == CheckState::on ? CheckState::off : CheckState::on);
  }
  // The callback runs after the flip, so it already sees the new mark; it is loaded once, so a
  // later store cannot change which handler this pick reaches.
  if (MenuCallback callback = g_menu_callback.load()) callback(entry->tag);
}

void set_hotkeys_enabled(bool enabled) {
  // The store comes before the post, so every queued task applies the newest value: two quick
  // calls with true then false post two tasks, and both set the mark off.
  g_hotkeys_wanted.store(enabled);
  platform::get().shell.post_main([] {
    std::ptrdiff_t index = g_hotkeys_entry.load();
    // The index stays -1 until the menu is installed; a task that runs earlier does nothing.
    if (index < 0) return;
    auto& shell = platform::get().shell;
    auto entry = shell.status_entry(static_cast<std::size_t>(index));
    if (!entry) return;
    CheckState wanted = g_hotkeys_wanted.load() ? CheckState::on : CheckState::off;
    // The comparison skips a set that would change nothing.
    if (entry->state != wanted) shell.set_status_entry_state(static_cast<std::size_t>(index), wanted);
  });
}

void run_app_loop_menu_item(const char* version, bool hotkeys_enabled) {
  auto& shell = platform::get().shell;
  if (!shell.set_status_image("bolt.fill", "zimbrel")) shell.set_status_title("⚡");

  auto menu = build_menu(version, hotkeys_enabled);
  std::ptrdiff_t hotkeys_index = -1;
  // This keeps the last entry carrying the tag; in the menu built above that is index 2, after the
  // title (0) and the separator (1).
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].tag == static_cast<std::int32_t>(MenuTag::ToggleHotkeys))
      hotkeys_index = static_cast<std::ptrdiff_t>(i);
  }
  // Picks arrive on the main thread, where `menuTarget` lives.
  shell.set_status_menu(std::move(menu), [](std::size_t index) { menuTarget.menuItemClicked(index); });
  // Stored only after the menu is installed, so a posted task never looks up an index the shell
  // does not hold yet.
  g_hotkeys_entry.store(hotkeys_index);

  // Blocks until the loop ends.
  shell.run();
}

}  // namespace zimbrel::event_tap::status_item
